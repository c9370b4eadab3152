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

class Compiled : public xliff_support::StartedLibrary {};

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

// The private memory of a compiled table is one block: the record and
// msgCount + 1 slots; the registry adds its node.
TEST_F(Compiled, PrivateMemoryIsTheSlotsAndOneRecord) {
  TempFile xlf(bigCatalog());
  TempFile gcat(compileBytes(xlf.path(), false), ".gcat");
  int64_t blocks = ZEDTest_LiveBlocks(glbResHandle), bytes = ZEDTest_LiveBytes(glbResHandle);
  MessageTable *t = load(gcat.path(), false);
  ASSERT_NE(nullptr, t);
  EXPECT_EQ(blocks + 2, ZEDTest_LiveBlocks(glbResHandle));
  EXPECT_LE(ZEDTest_LiveBytes(glbResHandle) - bytes, 8 * (10000 + 1) + 128);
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
  // and the load's private memory is the table record and its list node.
  const char *map = first->productName - sizeof(CompiledHeader);
  const char *array = reinterpret_cast<const char *>(first->msgArray);
  EXPECT_EQ(kSlotsInPlace, array >= map && array < map + image.size());
  if (kSlotsInPlace) {
    EXPECT_EQ(map + image.size() - 8 * (uint64_t{first->msgCount} + 1), array);
    EXPECT_LE(ZEDTest_LiveBytes(glbResHandle) - bytes, 128);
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

void fixChecksum(std::string &image) {
  headerOf(image).checksum =
      compiledChecksum(reinterpret_cast<const unsigned char *>(image.data()), image.size());
}

CompiledEntry &row(std::string &image, uint32_t i) {
  CompiledLayout at = compiledLayout(headerOf(image));
  return reinterpret_cast<CompiledEntry *>(&image[at.index])[i];
}

uint64_t &slot(std::string &image, uint32_t n) {
  CompiledLayout at = compiledLayout(headerOf(image));
  return reinterpret_cast<uint64_t *>(&image[at.slots])[n];
}

char &textByte(std::string &image, uint64_t i) {
  return image[compiledLayout(headerOf(image)).text + i];
}

uint32_t swap32(uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24);
}

// Every way a compiled file can be wrong: each gives GT_ERR_BAD_MSG_FILE
// from the load, the probe and the check, with the check's own reason.
TEST_F(Compiled, DamagedOrForeignFilesAreRefused) {
  // 25 bytes of text: the image ends in 7 bytes of padding.
  TempFile xlf(doc(unit("1", "Hello") + unit("2", "brave") + unit("3", "new world"), "en-US"));
  const std::string good = compileBytes(xlf.path(), false);
  using Edit = std::function<void(std::string &)>;
  struct Row {
    int line;
    Edit edit;
    bool fix;            // recompute the checksum after the edit
    const char *reason;  // part of the check's reason
  } rows[] = {
      {__LINE__, [](std::string &s) { s.resize(8); }, false, "shorter than a compiled header"},
      {__LINE__, [](std::string &s) { s.resize(63); }, false, "shorter than a compiled header"},
      {__LINE__, [](std::string &s) { s.resize(64); }, false, "length differs"},
      {__LINE__, [](std::string &s) { s.resize(s.size() - 8); }, false, "length differs"},
      {__LINE__, [](std::string &s) { s.resize(s.size() - 1); }, false, "length differs"},
      {__LINE__, [](std::string &s) { s += std::string(8, '\0'); }, false, "length differs"},
      {__LINE__, [](std::string &s) { headerOf(s).byteOrder = swap32(kCompiledByteOrder); },
       false, "other byte order"},
      {__LINE__, [](std::string &s) { headerOf(s).byteOrder = 0x04030102; }, true,
       "byte-order mark is damaged"},
      {__LINE__, [](std::string &s) { headerOf(s).formatVersion = 2; }, true,
       "unknown format version"},
      {__LINE__, [](std::string &s) { headerOf(s).formatVersion = 0; }, true,
       "unknown format version"},
      {__LINE__, [](std::string &s) { textByte(s, 3) ^= 1; }, false, "checksum"},
      {__LINE__, [](std::string &s) { headerOf(s).language[0] ^= 1; }, false, "checksum"},
      {__LINE__, [](std::string &s) { headerOf(s).checksum ^= 1; }, false, "checksum"},
      {__LINE__, [](std::string &s) { headerOf(s).flags |= 4; }, true, "unknown flags"},
      {__LINE__, [](std::string &s) { headerOf(s).slotBase = 1; }, true, "slot array's address"},
      {__LINE__, [](std::string &s) { headerOf(s).slotBase = kSlotBaseHigh; }, true,
       "slot array's address"},
      {__LINE__, [](std::string &s) { headerOf(s).slotBase = 0; }, true, "slot array's address"},
      {__LINE__, [](std::string &s) { headerOf(s).flags &= ~kCompiledSlots; }, true,
       "slot array's address"},
      {__LINE__, [](std::string &s) { slot(s, 2) += 1; }, true, "slot array differs"},
      {__LINE__, [](std::string &s) { slot(s, 3) = 0; }, true, "slot array differs"},
      {__LINE__, [](std::string &s) { slot(s, 0) = slot(s, 1); }, true, "slot array differs"},
      {__LINE__, [](std::string &s) { headerOf(s).msgCount = 0x80000000u; }, true,
       "beyond 2147483647"},
      {__LINE__, [](std::string &s) { headerOf(s).entryCount += 1; }, true,
       "message count does not fit"},
      {__LINE__, [](std::string &s) { headerOf(s).stringsSize += 8; }, true, "do not add up"},
      {__LINE__, [](std::string &s) { headerOf(s).textSize += 8; }, true, "do not add up"},
      {__LINE__, [](std::string &s) { headerOf(s).stringsSize = 0xFFFFFFFFu; }, true,
       "do not add up"},
      {__LINE__, [](std::string &s) { headerOf(s).entryCount = 0; }, true,
       "message count does not fit"},
      {__LINE__,
       [](std::string &s) {
         headerOf(s).msgCount += 1;  // and its slot, so that the sizes still add up
         headerOf(s).fileSize += 8;
         s += std::string(8, '\0');
       },
       true, "largest message number has no text"},
      {__LINE__, [](std::string &s) { headerOf(s).language[2] = 'x'; }, true,
       "language or country"},
      {__LINE__, [](std::string &s) { headerOf(s).country[0] = 0; }, true,
       "language or country"},
      {__LINE__, [](std::string &s) { s[64 + 5] = 0; }, true, "product version"},
      {__LINE__, [](std::string &s) { s[64] = 0; }, true, "product name"},
      {__LINE__, [](std::string &s) { row(s, 1).number = row(s, 0).number; }, true,
       "not rising"},
      {__LINE__, [](std::string &s) { row(s, 0).number = 0; }, true, "not rising"},
      {__LINE__, [](std::string &s) { row(s, 0).offset = 1; }, true, "does not start behind"},
      {__LINE__, [](std::string &s) { row(s, 2).offset = row(s, 1).offset + 1; }, true,
       "does not start behind"},
      {__LINE__, [](std::string &s) { row(s, 2).offset = 0xFFFFFFF0u; }, true,
       "does not start behind"},
      {__LINE__, [](std::string &s) { textByte(s, headerOf(s).textSize - 1) = 'x'; }, true,
       "not ended by two NUL bytes"},
      {__LINE__, [](std::string &s) { s[compiledLayout(headerOf(s)).slots - 1] = 1; }, true,
       "padding behind the texts"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.line);
    std::string bad = good;
    r.edit(bad);
    if (r.fix) fixChecksum(bad);
    TempFile f(bad, ".gcat");
    MessageTable *t = reinterpret_cast<MessageTable *>(16);
    int32_t rc = GTLoadMessages(f.path(), &t);
    EXPECT_EQ(GT_ERR_BAD_MSG_FILE, rc);
    EXPECT_TRUE(t == nullptr || t == reinterpret_cast<MessageTable *>(16));
    char v[GT_MSG_VERSION_MAX] = "x";
    EXPECT_EQ(GT_ERR_BAD_MSG_FILE, GTGetMsgFileVer(f.path(), v));
    EXPECT_STREQ("", v);
    GTCheckReport report;
    EXPECT_EQ(GT_ERR_BAD_MSG_FILE, GTCheckMessageFile(f.path(), false, &report));
    EXPECT_NE(nullptr, strstr(report.reason, r.reason)) << report.reason;
    size_t size = 0;
    EXPECT_EQ(GT_ERR_BAD_MSG_FILE, GTCompileMessages(f.path(), false, nullptr, &size));
  }
}

// The checksum's values are part of the format: files written by any
// build must keep validating. Sizes cover runs ending in every lane, and
// blocks on both sides of a vector loop's pairs.
TEST(CompiledChecksum, ValuesAreFixed) {
  struct Row {
    int line;
    size_t size;
    uint64_t sum;
  } rows[] = {
      {__LINE__, 64, 0xF1C8A53B511C3DE1u},     {__LINE__, 72, 0x8E6AEB2BF22BD98Eu},
      {__LINE__, 80, 0x0B6C94038E4CF747u},     {__LINE__, 88, 0x9A7553E1B9278BF6u},
      {__LINE__, 96, 0x47B68A960550E7C5u},     {__LINE__, 104, 0xBE6D8881B566BCF8u},
      {__LINE__, 128, 0xC50765E0A9E45C58u},    {__LINE__, 4120, 0x5E0C1A96013B5843u},
      {__LINE__, 65544, 0x3DD32F0FF54B6D69u},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.line);
    std::vector<unsigned char> image(r.size);
    for (size_t i = 0; i < r.size; ++i) image[i] = static_cast<unsigned char>(i * 131 + 7);
    EXPECT_EQ(r.sum, compiledChecksum(image.data(), image.size()));
    // The checksum field itself is read as zero.
    image[offsetof(CompiledHeader, checksum)] ^= 0x5A;
    EXPECT_EQ(r.sum, compiledChecksum(image.data(), image.size()));
  }
}

// A damaged row or slot at any place of a longer index is found, whether
// it falls in a block the index walk checks four rows at a time or in the
// rows behind the last block.
TEST_F(Compiled, DamageAnywhereInTheIndexIsFound) {
  std::string units;
  for (int n = 1; n <= 19; ++n) units += unit(std::to_string(n), "text " + std::to_string(n));
  TempFile xlf(doc(units, "en-US"));
  const std::string good = compileBytes(xlf.path(), false);
  ASSERT_TRUE(hasSlots(*reinterpret_cast<const CompiledHeader *>(good.data())));
  using Edit = std::function<void(std::string &, uint32_t)>;
  struct Row {
    int line;
    Edit edit;
    const char *reason;
  } rows[] = {
      {__LINE__, [](std::string &s, uint32_t i) { row(s, i).number += 1; }, ""},
      {__LINE__, [](std::string &s, uint32_t i) { row(s, i).offset += 1; }, ""},
      {__LINE__, [](std::string &s, uint32_t i) { row(s, i).offset = 0xFFFFFFF0u; },
       "does not start behind"},
      {__LINE__, [](std::string &s, uint32_t i) { slot(s, i + 1) += 1; }, "slot array differs"},
      {__LINE__, [](std::string &s, uint32_t i) { slot(s, i + 1) ^= uint64_t{1} << 40; },
       "slot array differs"},
  };
  for (const Row &r : rows) {
    for (uint32_t i = 0; i < 19; ++i) {
      SCOPED_TRACE(testing::Message() << "line " << r.line << ", row " << i);
      std::string bad = good;
      r.edit(bad, i);
      fixChecksum(bad);
      TempFile f(bad, ".gcat");
      MessageTable *t = nullptr;
      EXPECT_EQ(GT_ERR_BAD_MSG_FILE, GTLoadMessages(f.path(), &t));
      EXPECT_EQ(nullptr, t);
      GTCheckReport report;
      EXPECT_EQ(GT_ERR_BAD_MSG_FILE, GTCheckMessageFile(f.path(), false, &report));
      EXPECT_NE(nullptr, strstr(report.reason, r.reason)) << report.reason;
    }
  }
}

// A hostile file with a valid checksum may drop a text's own two NULs:
// the text then runs on into the next one, never past the area's end.
TEST_F(Compiled, TextWithoutItsTerminatorEndsInsideTheArea) {
  TempFile xlf(doc(unit("1", "Hello") + unit("2", "brave")));
  std::string image = compileBytes(xlf.path(), false);
  textByte(image, 5) = 'x';
  textByte(image, 6) = 'y';
  fixChecksum(image);
  TempFile f(image, ".gcat");
  MessageTable *t = load(f.path(), false);
  EXPECT_EQ("Helloxybrave", xliff_support::msg(t, 1));
  EXPECT_EQ("brave", xliff_support::msg(t, 2));
  EXPECT_EQ(GT_SUCCESS, GTFreeMessages(t));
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

}  // namespace
