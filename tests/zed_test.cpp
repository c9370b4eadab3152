// The platform layer itself: what its file open accepts, direct reads and
// mappings of an open file, and memory tags that cost nothing once freed.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cstring>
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

// An open file for the tests below, closed on scope exit.
class OpenFile {
 public:
  explicit OpenFile(const char *path) { rc_ = ZED_FileOpen(path, ZED_FILE_READ, 0, 0, &f_); }
  ~OpenFile() {
    if (f_ != nullptr) ZED_FileClose(&f_);
  }
  OpenFile(const OpenFile &) = delete;
  OpenFile &operator=(const OpenFile &) = delete;
  ZED_File get() const { return f_; }
  int32_t rc() const { return rc_; }

 private:
  ZED_File f_ = nullptr;
  int32_t rc_;
};

// A peek reads at its position without moving the read position or
// filling the read-ahead block; the test build's read hook does not see it.
TEST(ZedFilePeek, ReadsAtAPositionUpToTheEnd) {
  TempFile file("0123456789");
  OpenFile f(file.path());
  ASSERT_EQ(ZED_OK, f.rc());
  struct Row {
    int line;
    uint64_t position, count;
    int32_t rc;
    const char *bytes;
  } rows[] = {
      {__LINE__, 0, 4, ZED_OK, "0123"},
      {__LINE__, 6, 100, ZED_OK, "6789"},
      {__LINE__, 9, 1, ZED_OK, "9"},
      {__LINE__, 10, 4, ZED_ERR_EOF, ""},
      {__LINE__, uint64_t{1} << 63, 4, ZED_ERR_EOF, ""},
      {__LINE__, 3, 0, ZED_OK, ""},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.line);
    char buf[128] = {};
    uint64_t count = r.count;
    EXPECT_EQ(r.rc, ZED_FilePeek(f.get(), r.position, buf, &count));
    if (r.rc == ZED_OK) {
      EXPECT_EQ(std::string(r.bytes), std::string(buf, count));
    }
  }
  uint64_t count = 4, position = 0;
  char buf[4];
  EXPECT_EQ(ZED_ERR_BAD_ARG, ZED_FilePeek(nullptr, 0, buf, &count));
  EXPECT_EQ(ZED_ERR_BAD_ARG, ZED_FilePeek(f.get(), 0, nullptr, &count));
  EXPECT_EQ(ZED_ERR_BAD_ARG, ZED_FilePeek(f.get(), 0, buf, nullptr));
  EXPECT_EQ(ZED_OK, ZED_FileRead(f.get(), &position, buf, &count));
  EXPECT_EQ(0, memcmp(buf, "0123", 4));
  ZEDTest_Fail(ZEDTEST_FILE_PEEK, 1, ZED_ERR_IO, 0);
  EXPECT_EQ(ZED_ERR_IO, ZED_FilePeek(f.get(), 0, buf, &count));
  ZEDTest_Reset();
}

// A mapping shows the file, outlives the handle, lands at the address
// asked for when that place is free and elsewhere when it is taken,
// without disturbing what holds it.
TEST(ZedFileMap, MapsTheWholeFileWhereAskedWhenFree) {
  std::string bytes(10000, 'x');
  bytes[9999] = 'z';
  TempFile file(bytes);
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  void *hole = mmap(nullptr, 16 * page, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(MAP_FAILED, hole);
  ASSERT_EQ(0, munmap(hole, 16 * page));  // a place known to be free now
  void *taken = mmap(nullptr, page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(MAP_FAILED, taken);
  struct Row {
    int line;
    void *want;
    bool there;
  } rows[] = {
      {__LINE__, nullptr, false},
      {__LINE__, hole, true},
      {__LINE__, taken, false},
      {__LINE__, static_cast<char *>(hole) + 1, false},  // not page-aligned: no preference
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.line);
    const void *map = nullptr;
    uint64_t size = 0;
    {
      OpenFile f(file.path());
      ASSERT_EQ(ZED_OK, f.rc());
      ASSERT_EQ(ZED_OK, ZED_FileMap(f.get(), r.want, &map, &size));
    }
    EXPECT_EQ(bytes.size(), size);
    EXPECT_EQ(r.there, map == r.want);
    EXPECT_EQ(bytes, std::string(static_cast<const char *>(map), size));
    EXPECT_EQ(1, ZEDTest_LiveMaps());
    EXPECT_EQ(ZED_OK, ZED_FileUnmap(map, size));
    EXPECT_EQ(0, ZEDTest_LiveMaps());
  }
  EXPECT_EQ(0, munmap(taken, page));
  EXPECT_EQ(0, ZEDTest_OpenFiles());
}

TEST(ZedFileMap, RefusalsAndFailures) {
  TempFile empty("");
  TempFile some("abc");
  const void *map = nullptr;
  uint64_t size = 0;
  OpenFile e(empty.path());
  EXPECT_EQ(ZED_ERR_EOF, ZED_FileMap(e.get(), nullptr, &map, &size));
  OpenFile f(some.path());
  EXPECT_EQ(ZED_ERR_BAD_ARG, ZED_FileMap(nullptr, nullptr, &map, &size));
  EXPECT_EQ(ZED_ERR_BAD_ARG, ZED_FileMap(f.get(), nullptr, nullptr, &size));
  EXPECT_EQ(ZED_ERR_BAD_ARG, ZED_FileMap(f.get(), nullptr, &map, nullptr));
  EXPECT_EQ(ZED_ERR_BAD_ARG, ZED_FileUnmap(nullptr, 3));
  ZEDTest_Fail(ZEDTEST_FILE_MAP, 1, ZED_ERR_NO_MEMORY, 0);
  EXPECT_EQ(ZED_ERR_NO_MEMORY, ZED_FileMap(f.get(), nullptr, &map, &size));
  ZEDTest_Reset();
  EXPECT_EQ(0, ZEDTest_LiveMaps());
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
