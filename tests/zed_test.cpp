// The platform layer itself: what its file open accepts, and memory tags
// that cost nothing once freed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "test_support.h"
#include "zed.h"

using namespace gtest_support;

namespace {

// ------------------------------------------------------------------ files

TEST(ZedFileOpen, OpensRegularFilesOnlyAndNeverBlocks) {
  char dir[] = "/tmp/glot_zed_XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(dir));
  std::string fifo = std::string(dir) + "/fifo";
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  TempFile regular("<xliff/>");
  struct Case {
    int line;
    std::string path;
    int32_t rc;
  } cases[] = {
      {__LINE__, regular.path(), ZED_OK},
      {__LINE__, fifo, ZED_ERR_NOT_FILE},  // no writer: a blocking open would wait forever
      {__LINE__, dir, ZED_ERR_NOT_FILE},
      {__LINE__, "/dev/null", ZED_ERR_NOT_FILE},
      {__LINE__, "/dev/zero", ZED_ERR_NOT_FILE},
      {__LINE__, std::string(dir) + "/missing", ZED_ERR_NOT_FOUND},
      {__LINE__, regular.path() + std::string("/below"), ZED_ERR_NOT_FOUND},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    int32_t rc = 0;
    ASSERT_TRUE(callWithin(10, [&] {
      ZED_File f = nullptr;
      int32_t r = ZED_FileOpen(c.path.c_str(), ZED_FILE_READ, 0, 0, &f);
      if (r == ZED_OK) return f != nullptr ? ZED_FileClose(&f) : ZED_ERR_BAD_ARG;
      return f == nullptr ? r : ZED_ERR_BAD_ARG;  // a failure leaves the handle alone
    }, &rc)) << "the open blocked";
    EXPECT_EQ(c.rc, rc);
  }
  EXPECT_EQ(0, ZEDTest_OpenFiles());
  unlink(fifo.c_str());
  rmdir(dir);
}

// ------------------------------------------------------------- memory tags

// Start-stop cycles allocate and free a tag each time: after the first,
// no tag record and no counter block is added.
TEST(ZedMemTag, AFreedTagIsReused) {
  ZED_MemTag tag = nullptr;
  ASSERT_EQ(ZED_OK, ZED_AllocMemTag(0, &tag));
  ZED_free(ZED_malloc(tag, 8));
  ASSERT_EQ(ZED_OK, ZED_FreeMemTag(&tag));
  const int64_t records = ZEDTest_TagRecords(), shards = ZEDTest_Shards();
  for (int i = 0; i < 10000; ++i) {
    ASSERT_EQ(ZED_OK, ZED_AllocMemTag(0, &tag));
    EXPECT_EQ(0, ZEDTest_LiveBlocks(tag));
    void *p = ZED_malloc(tag, 32);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(1, ZEDTest_LiveBlocks(tag));
    EXPECT_EQ(32, ZEDTest_LiveBytes(tag));
    ZED_free(p);
    ASSERT_EQ(ZED_OK, ZED_FreeMemTag(&tag));
    EXPECT_EQ(nullptr, tag);
  }
  EXPECT_EQ(records, ZEDTest_TagRecords());
  EXPECT_EQ(shards, ZEDTest_Shards());
}

// A tag freed while a block is live keeps its record for that block's
// ZED_free and is not handed to the next tag, whose count starts at 0.
TEST(ZedMemTag, ATagFreedWithLiveBlocksIsKept) {
  ZED_MemTag old = nullptr, next = nullptr;
  ASSERT_EQ(ZED_OK, ZED_AllocMemTag(0, &old));
  ZED_MemTag kept = old;
  void *p = ZED_malloc(old, 16);
  ASSERT_NE(nullptr, p);
  ASSERT_EQ(ZED_OK, ZED_FreeMemTag(&old));
  ASSERT_EQ(ZED_OK, ZED_AllocMemTag(0, &next));
  EXPECT_NE(kept, next);
  EXPECT_EQ(0, ZEDTest_LiveBlocks(next));
  EXPECT_EQ(1, ZEDTest_LiveBlocks(kept));
  ZED_free(p);
  EXPECT_EQ(0, ZEDTest_LiveBlocks(kept));
  EXPECT_EQ(0, ZEDTest_LiveBlocks(next));
  ASSERT_EQ(ZED_OK, ZED_FreeMemTag(&next));
}

}  // namespace
