// Compiled catalogs: the round trip against the XLIFF load, every refusal
// of a damaged or foreign file, the table's lifetime and memory, and the
// glot compile command.
#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "catalog/compiled.h"
#include "core/glot_internal.h"
#include "test_support.h"
#include "xliff_support.h"

namespace {

using gtest_support::TempFile;
using xliff_support::doc;
using xliff_support::unit;

// Every test also gives back every mapping it made.
class Compiled : public xliff_support::StartedLibrary {
 protected:
  void TearDown() override {
    StartedLibrary::TearDown();
    EXPECT_EQ(0, ZEDTest_LiveMaps()) << "every table unmaps its file";
  }
};

const std::string examplesDir = std::string(GLOT_TEST_DATA) + "/../../examples/catalog";

std::string compileBytes(const std::string &path, bool raw) {
  size_t size = 0;
  EXPECT_EQ(GT_ERR_BUFFER_TOO_SMALL, GTCompileMessages(path.c_str(), raw, nullptr, &size));
  std::string image(size, '\0');
  EXPECT_EQ(GT_SUCCESS, GTCompileMessages(path.c_str(), raw, &image[0], &size));
  EXPECT_EQ(image.size(), size);
  return image;
}

MessageTable *load(const std::string &path, bool raw) {
  MessageTable *t = nullptr;
  int32_t rc = raw ? GTLoadRawMessages(path.c_str(), &t) : GTLoadMessages(path.c_str(), &t);
  EXPECT_EQ(GT_SUCCESS, rc) << path;
  return t;
}

// Both tables hold the same strings, codes and messages, slot by slot.
void expectSameTable(MessageTable *xliff, MessageTable *compiled) {
  ASSERT_NE(nullptr, xliff);
  ASSERT_NE(nullptr, compiled);
  EXPECT_STREQ(xliff->productName, compiled->productName);
  EXPECT_STREQ(xliff->productVersion, compiled->productVersion);
  EXPECT_EQ(0, memcmp(xliff->language, compiled->language, 4));
  EXPECT_EQ(0, memcmp(xliff->country, compiled->country, 4));
  ASSERT_EQ(xliff->msgCount, compiled->msgCount);
  for (uint32_t n = 0; n <= xliff->msgCount + 1; ++n) {
    char *a = nullptr, *b = nullptr;
    int32_t ra = GTGetMessage(xliff, n, &a), rb = GTGetMessage(compiled, n, &b);
    ASSERT_EQ(ra, rb) << "message " << n;
    ASSERT_EQ(a == nullptr, b == nullptr) << "message " << n;
    if (a == nullptr) continue;
    ASSERT_EQ(std::string(a, GTMsgLen(a)), std::string(b, GTMsgLen(b))) << "message " << n;
  }
}

// Compiles path in both forms, loads each beside the XLIFF load of the
// same form and compares them; the version probe and the check agree too.
void roundTrip(const std::string &path) {
  SCOPED_TRACE(path);
  for (bool raw : {false, true}) {
    SCOPED_TRACE(raw ? "raw" : "normal");
    TempFile gcat(compileBytes(path, raw), ".gcat");
    MessageTable *x = load(path, raw);
    MessageTable *c = load(gcat.path(), raw);
    expectSameTable(x, c);
    char vx[GT_MSG_VERSION_MAX], vc[GT_MSG_VERSION_MAX];
    EXPECT_EQ(GTGetMsgFileVer(path.c_str(), vx), GTGetMsgFileVer(gcat.path(), vc));
    EXPECT_STREQ(vx, vc);
    GTCheckReport r;
    EXPECT_EQ(GT_SUCCESS, GTCheckMessageFile(gcat.path(), raw, &r)) << r.reason;
    EXPECT_EQ(compileBytes(path, raw), compileBytes(gcat.path(), raw)) << "recompiled";
    EXPECT_EQ(GT_SUCCESS, GTFreeMessages(x));
    EXPECT_EQ(GT_SUCCESS, GTFreeMessages(c));
  }
}

std::vector<std::string> xliffFiles(const std::string &dir, const std::string &prefix) {
  std::vector<std::string> files;
  DIR *d = opendir(dir.c_str());
  if (d == nullptr) return files;
  while (dirent *e = readdir(d)) {
    std::string name = e->d_name;
    if (name.size() > 4 && name.compare(0, prefix.size(), prefix) == 0 &&
        name.compare(name.size() - 4, 4, ".xlf") == 0)
      files.push_back(dir + "/" + name);
  }
  closedir(d);
  return files;
}

// 10,000 messages with placeholders, escapes, a gap and non-ASCII text.
std::string bigCatalog() {
  std::string units;
  for (int i = 1; i <= 10000; ++i) {
    if (i % 997 == 0) continue;
    units += unit(std::to_string(i), "Datei <x ts=\"%s\" id=\"1\"/> \\n grün " + std::to_string(i) +
                                         " <x ts=\"%d\" id=\"2\"/>.\\\\");
  }
  return doc(units, "de-AT");
}

TEST_F(Compiled, RoundTripOfEveryExampleCatalog) {
  std::vector<std::string> files = xliffFiles(examplesDir, "");
  ASSERT_GE(files.size(), 2u);
  for (const std::string &f : files) roundTrip(f);
}

TEST_F(Compiled, RoundTripOfEveryLoadableTestCatalog) {
  std::vector<std::string> files = xliffFiles(GLOT_TEST_DATA, "ok_");
  ASSERT_GE(files.size(), 5u);
  for (const std::string &f : files) roundTrip(f);
}

TEST_F(Compiled, RoundTripOfTenThousandMessages) {
  TempFile xlf(bigCatalog());
  roundTrip(xlf.path());
}

TEST_F(Compiled, RoundTripOfEdgeShapes) {
  struct Row {
    int line;
    std::string doc;
  } rows[] = {
      {__LINE__, doc("")},                                         // no messages
      {__LINE__, doc(unit("7", ""))},                              // one empty text
      {__LINE__, doc(unit("70000", "far") + unit("2", "near"), "fr")},  // a wide gap
      {__LINE__, doc(unit("3", "a\\") + unit("1", "\\q\\t&amp;"))},  // escapes, out of order
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.line);
    TempFile xlf(r.doc);
    roundTrip(xlf.path());
  }
}

// What a table of n numbers with b blocks of rows keeps in its one
// private block beside the record: a mark per number and per block.
uint64_t markBytes(uint64_t n, uint64_t b) { return 8 * ((n + 64) / 64 + (b + 63) / 64); }

// The private memory of a compiled table is one block: the record, the
// marks and, where the file's own slots do not serve, msgCount + 1 slots;
// the registry adds its node.
TEST_F(Compiled, PrivateMemoryIsTheSlotsAndOneRecord) {
  TempFile xlf(bigCatalog());
  TempFile gcat(compileBytes(xlf.path(), false), ".gcat");
  int64_t blocks = ZEDTest_LiveBlocks(glbResHandle), bytes = ZEDTest_LiveBytes(glbResHandle);
  MessageTable *t = load(gcat.path(), false);
  ASSERT_NE(nullptr, t);
  EXPECT_EQ(blocks + 2, ZEDTest_LiveBlocks(glbResHandle));
  EXPECT_LE(ZEDTest_LiveBytes(glbResHandle) - bytes,
            static_cast<int64_t>(8 * (10000 + 1) + markBytes(10000, 157) + 256));
  EXPECT_EQ(GT_SUCCESS, GTFreeMessages(t));
  EXPECT_EQ(blocks, ZEDTest_LiveBlocks(glbResHandle));
  EXPECT_EQ(bytes, ZEDTest_LiveBytes(glbResHandle));
}

// A file's slot array serves one mapping at its address; a second load of
// the same file, which cannot have that place, fills private slots, and
// both give the same messages.
TEST_F(Compiled, SecondMappingFillsItsOwnSlots) {
  TempFile xlf(bigCatalog());
  const std::string image = compileBytes(xlf.path(), false);
  TempFile gcat(image, ".gcat");
  int64_t bytes = ZEDTest_LiveBytes(glbResHandle);
  MessageTable *first = load(gcat.path(), false);
  ASSERT_NE(nullptr, first);
  // In place (where the build maps there), the slots are the file's own
  // and the load's private memory is the table record, its marks and its
  // list node.
  const char *map = first->productName - sizeof(CompiledHeader);
  const char *array = reinterpret_cast<const char *>(first->msgArray);
  EXPECT_EQ(kSlotsInPlace, array >= map && array < map + image.size());
  if (kSlotsInPlace) {
    EXPECT_EQ(map + image.size() - 8 * (uint64_t{first->msgCount} + 1), array);
    EXPECT_LE(ZEDTest_LiveBytes(glbResHandle) - bytes,
              static_cast<int64_t>(markBytes(10000, 157) + 256));
  }
  MessageTable *second = load(gcat.path(), false);
  ASSERT_NE(nullptr, second);
  EXPECT_NE(first->msgArray, second->msgArray);
  EXPECT_NE(first->productName, second->productName);
  expectSameTable(first, second);
  EXPECT_EQ(GT_SUCCESS, GTFreeMessages(first));
  EXPECT_EQ(GT_SUCCESS, GTFreeMessages(second));
}

TEST_F(Compiled, FreedTableIsNoLongerFound) {
  TempFile gcat(compileBytes(examplesDir + "/demo_en.xlf", false), ".gcat");
  MessageTable *t = load(gcat.path(), false);
  MessageTable *u = load(gcat.path(), false);
  ASSERT_NE(t, u);
  EXPECT_EQ(GT_SUCCESS, GTFreeMessages(t));
  char *m = reinterpret_cast<char *>(1);
  EXPECT_EQ(GT_ERR_TABLE_NOT_FOUND, GTGetMessage(t, 1, &m));
  EXPECT_EQ(nullptr, m);
  EXPECT_EQ(GT_ERR_TABLE_NOT_FOUND, GTFreeMessages(t));
  EXPECT_EQ(GT_SUCCESS, GTGetMessage(u, 1, &m));
  EXPECT_STREQ("Hello, %s[1]!", m);
  EXPECT_EQ(GT_SUCCESS, GTFreeMessages(u));
}

// Tables still registered are unmapped by the last GTClean (the fixture
// checks that every block came back).
TEST_F(Compiled, CleanFreesRegisteredTables) {
  TempFile gcat(compileBytes(examplesDir + "/demo_de.xlf", true), ".gcat");
  ASSERT_EQ(GT_SUCCESS, GTInit());
  load(gcat.path(), true);
  GTClean();
}

TEST_F(Compiled, EveryAllocationMayFail) {
  TempFile gcat(compileBytes(examplesDir + "/demo_de.xlf", false), ".gcat");
  int64_t blocks = gtest_support::liveBlocks();
  uint64_t n = 1;
  for (; n < 10; ++n) {
    ZEDTest_Fail(ZEDTEST_MALLOC, n, 0, 0);
    MessageTable *t = reinterpret_cast<MessageTable *>(16);
    int32_t rc = GTLoadMessages(gcat.path(), &t);
    ZEDTest_Reset();
    if (rc == GT_SUCCESS) {
      EXPECT_EQ(GT_SUCCESS, GTFreeMessages(t));
      break;
    }
    EXPECT_EQ(GT_ERR_NO_MEMORY, rc) << "allocation " << n;
    EXPECT_EQ(nullptr, t) << "allocation " << n;
    EXPECT_EQ(blocks, gtest_support::liveBlocks()) << "allocation " << n;
  }
  EXPECT_EQ(3u, n);  // the table block, then the registry node
}

TEST_F(Compiled, StoppedLibraryAndNullArguments) {
  TempFile gcat(compileBytes(examplesDir + "/demo_de.xlf", false), ".gcat");
  size_t size = 0;
  EXPECT_EQ(GT_ERR_BAD_ARGUMENT, GTCompileMessages(gcat.path(), false, nullptr, nullptr));
  EXPECT_EQ(GT_ERR_BAD_ARGUMENT, GTLoadMessages(gcat.path(), nullptr));
  char v[GT_MSG_VERSION_MAX];
  EXPECT_EQ(GT_ERR_BAD_ARGUMENT, GTGetMsgFileVer(gcat.path(), nullptr));
  EXPECT_EQ(GT_ERR_BAD_ARGUMENT, GTCheckMessageFile(gcat.path(), false, nullptr));
  EXPECT_EQ(GT_ERR_FILE_NOT_FOUND, GTCompileMessages("/nonexistent.gcat", false, nullptr, &size));
  GTClean();
  MessageTable *t = reinterpret_cast<MessageTable *>(16);
  EXPECT_EQ(GT_ERR_NOT_INITIALIZED, GTLoadMessages(gcat.path(), &t));
  EXPECT_EQ(reinterpret_cast<MessageTable *>(16), t);
  EXPECT_EQ(GT_ERR_NOT_INITIALIZED, GTGetMsgFileVer(gcat.path(), v));
  EXPECT_EQ(GT_ERR_NOT_INITIALIZED, GTCompileMessages(gcat.path(), false, nullptr, &size));
  GTInit();
}

// ------------------------------------------------------------- refusals

CompiledHeader &headerOf(std::string &image) {
  return *reinterpret_cast<CompiledHeader *>(&image[0]);
}

CompiledLayout layoutOf(std::string &image) { return compiledLayout(headerOf(image)); }

unsigned char *bytesOf(std::string &image) { return reinterpret_cast<unsigned char *>(&image[0]); }

// Recomputes every CRC, the block table and the slots, as a hostile
// writer would after changing the rest.
void seal(std::string &image) { sealCompiled(bytesOf(image), image.size()); }

// Recomputes only the head's CRC.
void sealHead(std::string &image) {
  uint64_t at = layoutOf(image).headCrc;
  storeLe32(bytesOf(image) + at, crc32c(0, image.data(), static_cast<size_t>(at)));
}

CompiledEntry &row(std::string &image, uint32_t i) {
  return reinterpret_cast<CompiledEntry *>(&image[layoutOf(image).index])[i];
}

CompiledBlock &block(std::string &image, uint32_t k) {
  return reinterpret_cast<CompiledBlock *>(&image[layoutOf(image).blocks])[k];
}

uint64_t &slot(std::string &image, uint32_t n) {
  return reinterpret_cast<uint64_t *>(&image[layoutOf(image).slots])[n];
}

char &textByte(std::string &image, uint64_t i) { return image[layoutOf(image).text + i]; }

uint32_t swap32(uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24);
}

// Looks up every number of a table; the first refused number, or 0 when
// all were served.
uint32_t firstRefused(MessageTable *t) {
  for (uint32_t n = 1; n <= t->msgCount; ++n) {
    char *m = reinterpret_cast<char *>(1);
    int32_t rc = GTGetMessage(t, n, &m);
    if (rc != GT_SUCCESS) {
      EXPECT_EQ(GT_ERR_BAD_MSG_FILE, rc) << "message " << n;
      EXPECT_EQ(nullptr, m) << "message " << n;
      return n;
    }
  }
  return 0;
}

// Every way a compiled file can be wrong. The check and GTCompileMessages
// refuse each with GT_ERR_BAD_MSG_FILE and the check's own reason; the
// load refuses what its checks cover (the header, the product strings, the
// block table), and otherwise the lookup of the message concerned refuses
// while the others are served unchanged.
TEST_F(Compiled, DamagedOrForeignFilesAreRefused) {
  // 25 bytes of text: the last record holds 3 bytes of padding.
  TempFile xlf(doc(unit("1", "Hello") + unit("2", "brave") + unit("3", "new world"), "en-US"));
  const std::string good = compileBytes(xlf.path(), false);
  const std::vector<std::string> texts = {"", "Hello", "brave", "new world"};
  using Edit = std::function<void(std::string &)>;
  enum Fix { none, head, all };
  struct Row {
    int line;
    Edit edit;
    Fix fix;             // what is recomputed after the edit
    uint32_t refusedAt;  // the first lookup refused; 0: the load refuses
    const char *reason;  // part of the check's reason
  } rows[] = {
      {__LINE__, [](std::string &s) { s.resize(8); }, none, 0, "shorter than a compiled header"},
      {__LINE__, [](std::string &s) { s.resize(63); }, none, 0, "shorter than a compiled header"},
      {__LINE__, [](std::string &s) { s.resize(64); }, none, 0, "length differs"},
      {__LINE__, [](std::string &s) { s.resize(s.size() - 8); }, none, 0, "length differs"},
      {__LINE__, [](std::string &s) { s.resize(s.size() - 1); }, none, 0, "length differs"},
      {__LINE__, [](std::string &s) { s += std::string(8, '\0'); }, none, 0, "length differs"},
      {__LINE__, [](std::string &s) { headerOf(s).byteOrder = swap32(kCompiledByteOrder); },
       none, 0, "other byte order"},
      {__LINE__, [](std::string &s) { headerOf(s).byteOrder = 0x04030102; }, all, 0,
       "byte-order mark is damaged"},
      {__LINE__, [](std::string &s) { headerOf(s).formatVersion = 1; }, all, 0,
       "format version 1, which this library no longer reads; compile it again"},
      {__LINE__, [](std::string &s) { headerOf(s).formatVersion = 3; }, all, 0,
       "unknown format version"},
      {__LINE__, [](std::string &s) { headerOf(s).formatVersion = 0; }, all, 0,
       "unknown format version"},
      {__LINE__, [](std::string &s) { headerOf(s).language[0] ^= 1; }, none, 0,
       "the header, the product strings or the block table are damaged"},
      {__LINE__, [](std::string &s) { s[layoutOf(s).headCrc] ^= 1; }, none, 0,
       "the header, the product strings or the block table are damaged"},
      {__LINE__, [](std::string &s) { s[64 + 2] ^= 0x20; }, none, 0,
       "the header, the product strings or the block table are damaged"},
      {__LINE__, [](std::string &s) { block(s, 0).crc ^= 1; }, none, 0,
       "the header, the product strings or the block table are damaged"},
      {__LINE__, [](std::string &s) { headerOf(s).flags |= 4; }, all, 0, "unknown flags"},
      {__LINE__, [](std::string &s) { headerOf(s).reserved[1] = 1; }, all, 0, "unknown flags"},
      {__LINE__, [](std::string &s) { headerOf(s).slotBase = 1; }, all, 0, "slot array's address"},
      {__LINE__, [](std::string &s) { headerOf(s).slotBase = kSlotBaseHigh; }, all, 0,
       "slot array's address"},
      {__LINE__, [](std::string &s) { headerOf(s).slotBase = 0; }, all, 0, "slot array's address"},
      {__LINE__, [](std::string &s) { headerOf(s).flags &= ~kCompiledSlots; }, all, 0,
       "slot array's address"},
      {__LINE__, [](std::string &s) { headerOf(s).msgCount = 0x80000000u; }, all, 0,
       "beyond 2147483647"},
      {__LINE__, [](std::string &s) { headerOf(s).entryCount += 1; }, all, 0,
       "message count does not fit"},
      {__LINE__, [](std::string &s) { headerOf(s).entryCount = 0; }, all, 0,
       "message count does not fit"},
      {__LINE__, [](std::string &s) { headerOf(s).stringsSize += 8; }, all, 0, "do not add up"},
      {__LINE__, [](std::string &s) { headerOf(s).textSize += 8; }, all, 0, "do not add up"},
      {__LINE__, [](std::string &s) { headerOf(s).textSize += 1; }, all, 0,
       "text area's size does not fit"},
      {__LINE__, [](std::string &s) { headerOf(s).stringsSize = 0xFFFFFFFFu; }, all, 0,
       "do not add up"},
      {__LINE__, [](std::string &s) { headerOf(s).language[2] = 'x'; }, all, 0,
       "language or country"},
      {__LINE__, [](std::string &s) { headerOf(s).country[0] = 0; }, all, 0,
       "language or country"},
      {__LINE__, [](std::string &s) { s[64 + 5] = 0; }, all, 0, "product version"},
      {__LINE__, [](std::string &s) { s[64] = 0; }, all, 0, "product name"},
      {__LINE__, [](std::string &s) { s[layoutOf(s).blocks - 1] = 1; }, all, 0,
       "padding behind the product strings"},
      {__LINE__, [](std::string &s) { s[layoutOf(s).headCrc - 1] = 1; }, all, 0,
       "padding behind the block table"},
      {__LINE__, [](std::string &s) { row(s, 0).number = 0; }, all, 0, "not rising"},
      {__LINE__, [](std::string &s) { slot(s, 0) = slot(s, 1); }, none, 0, "word 0 is not zero"},
      // What the first lookup of a message checks.
      {__LINE__, [](std::string &s) { textByte(s, 3) ^= 1; }, none, 1, "text is damaged"},
      {__LINE__, [](std::string &s) { textByte(s, 9) ^= 0x80; }, none, 1,
       "text is damaged"},  // the record's CRC
      {__LINE__, [](std::string &s) { textByte(s, 14) = 0; }, none, 2, "text is damaged"},
      {__LINE__, [](std::string &s) { row(s, 1).offset += 1; }, none, 1, "the index rows are damaged"},
      {__LINE__, [](std::string &s) { block(s, 0).firstNumber = 2; }, head, 1,
       "an index row differs from the block table"},
      {__LINE__, [](std::string &s) { slot(s, 2) += 1; }, none, 2, "the slot array differs"},
      {__LINE__, [](std::string &s) { slot(s, 3) = 0; }, none, 3, "the slot array differs"},
      {__LINE__, [](std::string &s) { row(s, 1).number = row(s, 0).number; }, all, 1,
       "not rising"},
      {__LINE__, [](std::string &s) { row(s, 0).offset = 1; }, all, 1, "does not start behind"},
      {__LINE__, [](std::string &s) { row(s, 2).offset = row(s, 1).offset + 1; }, all, 1,
       "does not start behind"},
      {__LINE__, [](std::string &s) { row(s, 2).offset = 0xFFFFFFF0u; }, all, 1,
       "does not start behind"},
      {__LINE__,
       [](std::string &s) {
         headerOf(s).msgCount += 1;  // and its slot, so that the sizes still add up
         headerOf(s).fileSize += 8;
         s += std::string(8, '\0');
       },
       all, 1, "largest message number has no text"},
      {__LINE__, [](std::string &s) { textByte(s, headerOf(s).textSize - 5) = 'x'; }, all, 3,
       "not ended by two NUL bytes"},
      // Two NULs dropped by a writer that recomputed the CRCs: the text
      // would run on into the next one.
      {__LINE__, [](std::string &s) { textByte(s, 5) = 'x', textByte(s, 6) = 'y'; }, all, 1,
       "not ended by two NUL bytes"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.line);
    std::string bad = good;
    r.edit(bad);
    if (r.fix == all) seal(bad);
    if (r.fix == head) sealHead(bad);
    ASSERT_NE(good, bad);
    TempFile f(bad, ".gcat");
    GTCheckReport report;
    EXPECT_EQ(GT_ERR_BAD_MSG_FILE, GTCheckMessageFile(f.path(), false, &report));
    EXPECT_NE(nullptr, strstr(report.reason, r.reason)) << report.reason;
    size_t size = 0;
    EXPECT_EQ(GT_ERR_BAD_MSG_FILE, GTCompileMessages(f.path(), false, nullptr, &size));
    MessageTable *t = reinterpret_cast<MessageTable *>(16);
    int32_t rc = GTLoadMessages(f.path(), &t);
    char v[GT_MSG_VERSION_MAX] = "x";
    int32_t probe = GTGetMsgFileVer(f.path(), v);
    if (r.refusedAt == 0) {
      EXPECT_EQ(GT_ERR_BAD_MSG_FILE, rc);
      EXPECT_TRUE(t == nullptr || t == reinterpret_cast<MessageTable *>(16));
      EXPECT_EQ(GT_ERR_BAD_MSG_FILE, probe);
      EXPECT_STREQ("", v);
      continue;
    }
    ASSERT_EQ(GT_SUCCESS, rc);
    EXPECT_EQ(GT_SUCCESS, probe);
    EXPECT_EQ(r.refusedAt, firstRefused(t));
    for (uint32_t n = 1; n <= 3; ++n) {
      char *m = nullptr;
      if (GTGetMessage(t, n, &m) == GT_SUCCESS) {
        EXPECT_EQ(texts[n], std::string(m, GTMsgLen(m))) << "message " << n;
      }
    }
    EXPECT_EQ(GT_SUCCESS, GTFreeMessages(t));
  }
}

// CRC-32C as every implementation gives it: the standard check value,
// the same value from the table as from the instruction at every length
// and alignment, and a CRC continued over pieces equal to one over the
// whole.
TEST(CompiledCrc, IsTheStandardCrc32c) {
  EXPECT_EQ(0xE3069283u, crc32c(0, "123456789", 9));
  EXPECT_EQ(0xE3069283u, crc32cTable(0, "123456789", 9));
  EXPECT_EQ(0u, crc32c(0, "", 0));
  std::vector<unsigned char> bytes(600);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 131 + 7);
  for (size_t start = 0; start < 8; ++start) {
    for (size_t n = 0; start + n <= 300; ++n) {
      SCOPED_TRACE(testing::Message() << start << " " << n);
      uint32_t whole = crc32c(0, bytes.data() + start, n);
      ASSERT_EQ(crc32cTable(0, bytes.data() + start, n), whole);
      ASSERT_EQ(whole, crc32c(crc32c(0, bytes.data() + start, n / 3), bytes.data() + start + n / 3,
                              n - n / 3));
    }
  }
}

// Data followed by its CRC in little-endian order is one codeword: the CRC
// over both is the same constant for any data.
TEST(CompiledCrc, DataAndItsCrcFormOneCodeword) {
  for (const char *text : {"", "a", "Hello, %s[1]!", "0123456789abcdef0123"}) {
    SCOPED_TRACE(text);
    std::vector<unsigned char> word(text, text + strlen(text));
    word.resize(word.size() + 4);
    storeLe32(&word[word.size() - 4], crc32c(0, word.data(), word.size() - 4));
    EXPECT_EQ(0x48674BC7u, crc32c(0, word.data(), word.size()));
  }
}

// A damaged row or slot at any place of a longer index is found by the
// lookups and by the check, in any block of rows and on both sides of a
// block's edge.
TEST_F(Compiled, DamageAnywhereInTheIndexIsFound) {
  std::string units;
  for (int n = 1; n <= 140; ++n) units += unit(std::to_string(n), "text " + std::to_string(n));
  TempFile xlf(doc(units, "en-US"));
  const std::string good = compileBytes(xlf.path(), false);
  ASSERT_TRUE(hasSlots(*reinterpret_cast<const CompiledHeader *>(good.data())));
  ASSERT_EQ(3u, blockCount(*reinterpret_cast<const CompiledHeader *>(good.data())));
  using Edit = std::function<void(std::string &, uint32_t)>;
  struct Row {
    int line;
    Edit edit;
    bool seal;  // a hostile writer recomputed the CRCs
    const char *reason;
  } rows[] = {
      {__LINE__, [](std::string &s, uint32_t i) { row(s, i).number += 1; }, false, "CRC"},
      {__LINE__, [](std::string &s, uint32_t i) { row(s, i).offset += 1; }, false, "CRC"},
      {__LINE__, [](std::string &s, uint32_t i) { row(s, i).offset += 1; }, true, ""},
      {__LINE__, [](std::string &s, uint32_t i) { row(s, i).offset = 0xFFFFFFF0u; }, true,
       "does not start behind"},
      {__LINE__, [](std::string &s, uint32_t i) { slot(s, i + 1) += 1; }, false,
       "slot array differs"},
      {__LINE__, [](std::string &s, uint32_t i) { slot(s, i + 1) ^= uint64_t{1} << 40; }, false,
       "slot array differs"},
  };
  for (const Row &r : rows) {
    for (uint32_t i : {0u, 1u, 62u, 63u, 64u, 65u, 127u, 128u, 129u, 139u}) {
      SCOPED_TRACE(testing::Message() << "line " << r.line << ", row " << i);
      std::string bad = good;
      r.edit(bad, i);
      if (r.seal) seal(bad);
      TempFile f(bad, ".gcat");
      GTCheckReport report;
      EXPECT_EQ(GT_ERR_BAD_MSG_FILE, GTCheckMessageFile(f.path(), false, &report));
      EXPECT_NE(nullptr, strstr(report.reason, r.reason)) << report.reason;
      MessageTable *t = nullptr;
      ASSERT_EQ(GT_SUCCESS, GTLoadMessages(f.path(), &t));
      EXPECT_NE(0u, firstRefused(t));
      EXPECT_EQ(GT_SUCCESS, GTFreeMessages(t));
    }
  }
}

// A message refused at its first lookup stays refused, and the others of
// its block are refused with it when the damage is in the rows.
TEST_F(Compiled, ARefusedMessageStaysRefused) {
  TempFile xlf(doc(unit("1", "one") + unit("2", "two") + unit("3", "three")));
  std::string image = compileBytes(xlf.path(), false);
  textByte(image, 1) ^= 4;
  TempFile f(image, ".gcat");
  MessageTable *t = load(f.path(), false);
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ("two", xliff_support::msg(t, 2));
    EXPECT_EQ("<error -7996>", xliff_support::msg(t, 1));
  }
  EXPECT_EQ(GT_SUCCESS, GTFreeMessages(t));
  image = compileBytes(xlf.path(), false);
  row(image, 2).number ^= 1;
  TempFile g(image, ".gcat");
  t = load(g.path(), false);
  for (uint32_t n = 1; n <= 3; ++n) EXPECT_EQ("<error -7996>", xliff_support::msg(t, n));
  EXPECT_EQ(GT_SUCCESS, GTFreeMessages(t));
}

// A mapping the platform layer cannot make fails the load cleanly: out of
// memory is GT_ERR_NO_MEMORY, any other code is passed on.
TEST_F(Compiled, MappingFailuresAreReported) {
  TempFile gcat(compileBytes(examplesDir + "/demo_de.xlf", false), ".gcat");
  for (int32_t code : {ZED_ERR_NO_MEMORY, ZED_ERR_IO}) {
    SCOPED_TRACE(code);
    ZEDTest_Fail(ZEDTEST_FILE_MAP, 1, code, 0);
    MessageTable *t = reinterpret_cast<MessageTable *>(16);
    EXPECT_EQ(code == ZED_ERR_NO_MEMORY ? GT_ERR_NO_MEMORY : code, GTLoadMessages(gcat.path(), &t));
    EXPECT_EQ(reinterpret_cast<MessageTable *>(16), t);
    ZEDTest_Reset();
  }
}

TEST_F(Compiled, EachFormLoadsOnlyInItsOwnMode) {
  const std::string path = examplesDir + "/demo_en.xlf";
  struct Row {
    int line;
    bool compiledRaw, loadRaw;
    const char *reason;
  } rows[] = {
      {__LINE__, false, true, "compiled in normal form"},
      {__LINE__, true, false, "compiled in raw form"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.line);
    TempFile f(compileBytes(path, r.compiledRaw), ".gcat");
    MessageTable *t = reinterpret_cast<MessageTable *>(16);
    int32_t rc = r.loadRaw ? GTLoadRawMessages(f.path(), &t) : GTLoadMessages(f.path(), &t);
    EXPECT_EQ(GT_ERR_BAD_MSG_FILE, rc);
    EXPECT_EQ(reinterpret_cast<MessageTable *>(16), t);
    GTCheckReport report;
    EXPECT_EQ(GT_ERR_BAD_MSG_FILE, GTCheckMessageFile(f.path(), r.loadRaw, &report));
    EXPECT_NE(nullptr, strstr(report.reason, r.reason)) << report.reason;
    char v[GT_MSG_VERSION_MAX];
    EXPECT_EQ(GT_SUCCESS, GTGetMsgFileVer(f.path(), v));  // the probe reads either form
    EXPECT_STREQ("1.0.2", v);
  }
}

// The check's visit shows a compiled file's messages as the visit of its
// source does, in number order and without a place.
TEST_F(Compiled, CheckVisitsEveryMessage) {
  struct Seen {
    std::vector<std::pair<uint32_t, std::string>> messages;
    bool placed = false;
  };
  auto visit = [](void *context, uint32_t number, const char *text, uint32_t line,
                  uint32_t column) {
    Seen *seen = static_cast<Seen *>(context);
    seen->messages.emplace_back(number, std::string(text, GTMsgLen(text)));
    seen->placed = seen->placed || line != 0 || column != 0;
  };
  const std::string path = examplesDir + "/demo_de.xlf";
  for (bool raw : {false, true}) {
    SCOPED_TRACE(raw);
    TempFile f(compileBytes(path, raw), ".gcat");
    Seen fromSource, fromCompiled;
    GTCheckReport report;
    ASSERT_EQ(GT_SUCCESS, GTCheckMessageFileVisit(path.c_str(), raw, &report, visit, &fromSource));
    ASSERT_EQ(GT_SUCCESS, GTCheckMessageFileVisit(f.path(), raw, &report, visit, &fromCompiled));
    EXPECT_EQ(fromSource.messages, fromCompiled.messages);
    EXPECT_FALSE(fromCompiled.placed);
    EXPECT_EQ(8u, fromCompiled.messages.size());
  }
}

// A version of 20 bytes loads but is no version for the probe, as in XLIFF.
TEST_F(Compiled, ProbeRefusesALongVersionLikeTheXliffProbe) {
  std::string xlf = doc(unit("1", "a"));
  xlf.replace(xlf.find("product-version=\"1.0\""), 21, "product-version=\"12345678901234567890\"");
  TempFile x(xlf);
  TempFile c(compileBytes(x.path(), false), ".gcat");
  char vx[GT_MSG_VERSION_MAX], vc[GT_MSG_VERSION_MAX];
  EXPECT_EQ(GT_ERR_BAD_MSG_FILE, GTGetMsgFileVer(x.path(), vx));
  EXPECT_EQ(GT_ERR_BAD_MSG_FILE, GTGetMsgFileVer(c.path(), vc));
  EXPECT_STREQ("", vc);
}

// Paths that are no regular file are refused at once: a FIFO without a
// writer would otherwise block the open.
TEST_F(Compiled, NonRegularFilesAreRefusedWithoutBlocking) {
  char dir[] = "/tmp/glot_fifo_XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(dir));
  std::string fifo = std::string(dir) + "/catalog.gcat";
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  for (const std::string &path : {fifo, std::string(dir), std::string("/dev/null")}) {
    SCOPED_TRACE(path);
    MessageTable *t = reinterpret_cast<MessageTable *>(16);
    EXPECT_EQ(ZED_ERR_NOT_FILE, GTLoadMessages(path.c_str(), &t));
    EXPECT_EQ(reinterpret_cast<MessageTable *>(16), t);
    char v[GT_MSG_VERSION_MAX];
    EXPECT_EQ(ZED_ERR_NOT_FILE, GTGetMsgFileVer(path.c_str(), v));
    GTCheckReport report;
    EXPECT_EQ(ZED_ERR_NOT_FILE, GTCheckMessageFile(path.c_str(), true, &report));
    EXPECT_STREQ("the path names no regular file", report.reason);
  }
  unlink(fifo.c_str());
  rmdir(dir);
}

// A file that starts with 0x89 but is too short for a header is refused,
// and one without the whole magic is left to the XML reader.
TEST_F(Compiled, MagicDecidesTheReader) {
  struct Row {
    int line;
    std::string bytes;
    const char *reason;
  } rows[] = {
      {__LINE__, std::string(reinterpret_cast<const char *>(kCompiledMagic), 8) + "xx",
       "shorter than a compiled header"},
      {__LINE__, "\x89GLT", "not well-formed"},
      {__LINE__, "\x89GLT\r\r\x1a\n" + std::string(60, '\0'), "not well-formed"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.line);
    TempFile f(r.bytes, ".gcat");
    GTCheckReport report;
    EXPECT_EQ(GT_ERR_BAD_MSG_FILE, GTCheckMessageFile(f.path(), false, &report));
    EXPECT_NE(nullptr, strstr(report.reason, r.reason)) << report.reason;
  }
}

// -------------------------------------------------------------- the tool

const std::string toolPath = std::string(GLOT_BINARY_DIR) + "/tools/glot/glot";

// Runs the tool through the shell with every argument quoted; standard
// output and error go to the file out. Result: the exit status.
int runTool(const std::vector<std::string> &args, const std::string &out) {
  std::string cmd = "'" + toolPath + "'";
  for (const std::string &a : args) cmd += " '" + a + "'";
  int ws = std::system((cmd + " > '" + out + "' 2>&1").c_str());
  return WIFEXITED(ws) ? WEXITSTATUS(ws) : 128;
}

// glot compile writes what GTCompileMessages gives; show, check and
// version print the same for the compiled file as for its source.
TEST_F(Compiled, ToolCompilesAndReadsCompiledFiles) {
  if (access(toolPath.c_str(), X_OK) != 0) GTEST_SKIP() << "the tool is not built";
  char dir[] = "/tmp/glot_tool_XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(dir));
  const std::string src = examplesDir + "/demo_de.xlf", base = examplesDir + "/demo_en.xlf";
  const std::string gcat = std::string(dir) + "/de.gcat", raw = std::string(dir) + "/de.raw";
  const std::string out = std::string(dir) + "/out";
  ASSERT_EQ(0, runTool({"compile", "-o", gcat, src}, out));
  ASSERT_EQ(0, runTool({"compile", "--raw", "--output=" + raw, src}, out));
  EXPECT_EQ(compileBytes(src, false), xliff_support::readFile(gcat));
  EXPECT_EQ(compileBytes(src, true), xliff_support::readFile(raw));
  struct Row {
    int line;
    std::vector<std::string> onSource, onCompiled;
  } rows[] = {
      {__LINE__, {"show", src}, {"show", gcat}},
      {__LINE__, {"show", "--raw", src, "2"}, {"show", "--raw", raw, "2"}},
      {__LINE__, {"version", src}, {"version", gcat}},
      {__LINE__, {"format", src, "1", "Welt"}, {"format", gcat, "1", "Welt"}},
      {__LINE__, {"check", "--against", base, src}, {"check", "--against", base, gcat}},
      {__LINE__, {"check", "--against", src, base}, {"check", "--against", gcat, base}},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.line);
    EXPECT_EQ(0, runTool(r.onSource, out));
    std::string expected = xliff_support::readFile(out);
    EXPECT_EQ(0, runTool(r.onCompiled, out));
    std::string got = xliff_support::readFile(out);
    for (size_t at; (at = expected.find(src)) != std::string::npos;)
      expected.replace(at, src.size(), gcat);
    EXPECT_EQ(expected, got);
  }
  EXPECT_EQ(1, runTool({"check", gcat + "x"}, out));
  EXPECT_EQ(1, runTool({"compile", "-o", gcat, std::string(GLOT_TEST_DATA) + "/bad_target.xlf"},
                       out));
  EXPECT_NE(std::string::npos, xliff_support::readFile(out).find("bad_target.xlf:"));
  EXPECT_EQ(compileBytes(src, false), xliff_support::readFile(gcat)) << "left as it was";
  EXPECT_EQ(2, runTool({"compile"}, out));
  for (const std::string &f : {gcat, raw, out}) unlink(f.c_str());
  EXPECT_EQ(0, rmdir(dir)) << "no temporary file left behind";
}

// The tool says in words why it refuses a compiled file: an old format
// version asks to compile it again; a damaged message is named by the
// check and refused by show, which still prints the others.
TEST_F(Compiled, ToolSaysWhyItRefusesACompiledFile) {
  if (access(toolPath.c_str(), X_OK) != 0) GTEST_SKIP() << "the tool is not built";
  std::string old = compileBytes(examplesDir + "/demo_en.xlf", false);
  headerOf(old).formatVersion = 1;
  seal(old);
  std::string damaged = compileBytes(examplesDir + "/demo_en.xlf", false);
  textByte(damaged, 2) ^= 1;
  TempFile o(old, ".gcat"), d(damaged, ".gcat"), out("", ".out");
  const std::string recompile =
      "the catalog was compiled in format version 1, which this library no longer reads; "
      "compile it again from its source (glot compile) (GT_ERR_BAD_MSG_FILE, -7996)";
  struct Row {
    int line;
    std::vector<std::string> args;
    std::string says;
  } rows[] = {
      {__LINE__, {"check", o.path()}, std::string(o.path()) + ": " + recompile},
      {__LINE__, {"show", o.path()}, "glot: " + std::string(o.path()) + ": " + recompile},
      {__LINE__, {"format", o.path(), "8", "x"}, "glot: " + std::string(o.path()) + ": " + recompile},
      {__LINE__, {"version", o.path()}, "glot: " + std::string(o.path()) + ": " + recompile},
      {__LINE__, {"check", d.path()},
       std::string(d.path()) + ": message 1: the text is damaged (its CRC does not match)"},
      {__LINE__, {"show", d.path()}, "glot: " + std::string(d.path()) + ": message 1: bad message"},
      {__LINE__, {"show", d.path()}, "\n2: You have %d[1] new messages in %s[2].\n"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.line);
    EXPECT_EQ(1, runTool(r.args, out.path()));
    std::string said = xliff_support::readFile(out.path());
    EXPECT_NE(std::string::npos, said.find(r.says)) << said;
  }
}

}  // namespace
