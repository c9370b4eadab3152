// Allocation failure at every point of every public operation that
// allocates. For each operation, allocation 1, 2, 3, ... fails in turn
// (alone, and then together with every later one) until the operation
// succeeds: the library's memory tag for the message tables and the
// formatting engine, the process-heap scratch for the character-set
// functions. Every failing run must return the function's documented
// failure value, leave alone the outputs it promises to leave alone, and
// give back every block: the tag's live count and the scratch count are
// checked after each run, the process heap by LeakSanitizer after each
// operation (in the sanitizer build).
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "glot_internal.h"
#include "msgtable.h"
#include "scratch.h"
#include "test_support.h"

using namespace gtest_support;

// Present in the AddressSanitizer build only.
extern "C" int __lsan_do_recoverable_leak_check() __attribute__((weak));

namespace {

constexpr uint64_t kBound = 64;  // no operation here makes nearly this many allocations
constexpr GTUChar kCanary = 0xBEEF;
constexpr char kByteCanary = '#';
MessageTable *const kUntouched = reinterpret_cast<MessageTable *>(0x1234);

// "cat" and three double-byte characters in Shift-JIS, and in UTF-8.
const char kSjis[] = "\x63\x61\x74\x94\x4C\x82\x6E\x82\x6A";
const char kUtf8[] = "cat\xE7\x8C\xAB\xEF\xBC\xAF\xEF\xBC\xAB";
// Stands for "the right text in the caller's buffer" in a pointer result.
const char kRight[] = "right";

enum class Heap { tag, scratch };

// How one run of an operation ended. An operation's run checks its own
// failure contract with EXPECTs and reports which way it went.
enum class Outcome { succeeded, failedCleanly };

// A run is told which allocation fails (0: none) and how many
// allocations a run without failures makes.
struct Op {
  int line;
  std::string name;
  Heap heap;
  std::function<Outcome(uint64_t failing, uint64_t allocs)> run;
};

// Failure points swept over the whole file, for the closing summary.
struct Figures {
  uint64_t operations = 0;
  uint64_t points = 0;
};
Figures figures;

// Counts the runs that must not repeat a format text checked before (the
// engine may keep checked formats), so that each gets a text of its own.
uint64_t coldRuns = 0;

class Summary : public ::testing::Environment {
 public:
  void TearDown() override {
    printf("[ sweep ] %llu operations, %llu allocation-failure points\n",
           static_cast<unsigned long long>(figures.operations),
           static_cast<unsigned long long>(figures.points));
  }
};
[[maybe_unused]] const auto *const summary = ::testing::AddGlobalTestEnvironment(new Summary);

void arm(Heap heap, uint64_t n, bool sticky) {
  if (heap == Heap::tag)
    ZEDTest_Fail(ZEDTEST_MALLOC, n, 0, sticky ? 1 : 0);
  else
    scratchFailNth(n, sticky);
}

uint64_t calls(Heap heap) {
  return heap == Heap::tag ? ZEDTest_Calls(ZEDTEST_MALLOC) : scratchCalls();
}

void disarm() {
  ZEDTest_Reset();
  scratchDisarm();
}

// The allocations of a run without failures. A first run warms whatever
// the library keeps from call to call (checked formats, converters).
uint64_t countAllocations(const Op &op) {
  EXPECT_EQ(Outcome::succeeded, op.run(0, 0));
  arm(op.heap, 0, false);
  Outcome outcome = op.run(0, 0);
  uint64_t made = calls(op.heap);
  disarm();
  EXPECT_EQ(Outcome::succeeded, outcome) << "fails without any allocation failure";
  return made;
}

// Fails allocation n (and with sticky every later one) for n = 1, 2, ...
// until the operation succeeds. Returns the allocations of a run that
// succeeds, or kBound when it never did.
uint64_t sweep(const Op &op, bool sticky) {
  const uint64_t allocs = countAllocations(op);
  for (uint64_t n = 1; n <= kBound; ++n) {
    SCOPED_TRACE("failing allocation " + std::to_string(n) + (sticky ? " and every later one" : ""));
    const int64_t tagBlocks = ZEDTest_LiveBlocks(glbResHandle);
    const int32_t tables = msgTableList->TableCount();
    arm(op.heap, n, sticky);
    Outcome outcome = op.run(n, allocs);
    const uint64_t made = calls(op.heap);
    const int64_t scratchLeft = scratchLive();
    disarm();
    EXPECT_EQ(tagBlocks, ZEDTest_LiveBlocks(glbResHandle)) << "tag blocks leaked";
    EXPECT_EQ(0, scratchLeft) << "scratch blocks leaked";
    EXPECT_EQ(tables, msgTableList->TableCount()) << "a table stayed registered";
    if (outcome == Outcome::succeeded) {
      EXPECT_LT(made, n) << "succeeded although an allocation failed";
      EXPECT_EQ(allocs, n - 1) << "a run succeeded after fewer allocations than it needs";
      return n - 1;
    }
    EXPECT_GE(made, n) << "failed although no allocation failed";
    ++figures.points;
  }
  ADD_FAILURE() << "never succeeded within " << kBound << " allocations";
  return kBound;
}

class AllocSweep : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(GT_SUCCESS, GTInit()); }
  void TearDown() override {
    disarm();
    GTClean();
  }

  // Sweeps every operation both ways and checks the process heap after
  // each; `allocs` of a row, when not -1, is the exact number of
  // allocations of a successful run.
  void sweepAll(const std::vector<std::pair<Op, int>> &ops) {
    for (const auto &row : ops) {
      const Op &op = row.first;
      SCOPED_TRACE(op.name);
      SCOPED_TRACE(op.line);
      uint64_t single = sweep(op, false);
      uint64_t sticky = sweep(op, true);
      EXPECT_EQ(single, sticky);
      if (row.second >= 0) {
        EXPECT_EQ(static_cast<uint64_t>(row.second), single);
      }
      if (__lsan_do_recoverable_leak_check != nullptr) {
        EXPECT_EQ(0, __lsan_do_recoverable_leak_check()) << "the process heap leaked";
      }
      ++figures.operations;
    }
  }
};

// ------------------------------------------------------------ message files

Op loadOp(int line, bool raw) {
  return {line, raw ? "GTLoadRawMessages" : "GTLoadMessages", Heap::tag, [raw](uint64_t, uint64_t) {
            MessageTable *t = kUntouched;
            std::string path = dataPath("ok_basic.xlf");
            int32_t rc = raw ? GTLoadRawMessages(path.c_str(), &t) : GTLoadMessages(path.c_str(), &t);
            if (rc == GT_SUCCESS) {
              char *m = nullptr;
              EXPECT_EQ(GT_SUCCESS, GTGetMessage(t, 2, &m));
              EXPECT_STREQ(raw ? "Copying %s to %s failed" : "Copying %s[1] to %s[2] failed", m);
              EXPECT_EQ(GT_SUCCESS, GTFreeMessages(t));
              return Outcome::succeeded;
            }
            EXPECT_EQ(GT_ERR_NO_MEMORY, rc);
            // The table is the first allocation: its failure, and every
            // later one, leaves the pointer null.
            EXPECT_EQ(nullptr, t);
            return Outcome::failedCleanly;
          }};
}

TEST_F(AllocSweep, MessageFiles) {
  std::vector<std::pair<Op, int>> ops;
  ops.push_back({loadOp(__LINE__, false), 5});  // table, block, two strings, registry node
  ops.push_back({loadOp(__LINE__, true), 5});
  ops.push_back({{__LINE__, "GTCheckMessageFile", Heap::tag, [](uint64_t, uint64_t) {
                    GTCheckReport report;
                    int32_t rc = GTCheckMessageFile(dataPath("ok_basic.xlf").c_str(), false, &report);
                    EXPECT_EQ(rc, report.code);
                    if (rc == GT_SUCCESS) return Outcome::succeeded;
                    EXPECT_EQ(GT_ERR_NO_MEMORY, rc);
                    return Outcome::failedCleanly;
                  }},
                 4});
  // The probe reads through the platform's files and Expat only.
  ops.push_back({{__LINE__, "GTGetMsgFileVer", Heap::tag, [](uint64_t, uint64_t) {
                    char version[GT_MSG_VERSION_MAX] = "x";
                    EXPECT_EQ(GT_SUCCESS, GTGetMsgFileVer(dataPath("ok_basic.xlf").c_str(), version));
                    EXPECT_STREQ("1.0", version);
                    return Outcome::succeeded;
                  }},
                 0});
  sweepAll(ops);
}

// --------------------------------------------------------------- form tables

Op copyOp(int line, int32_t options, const char *name) {
  return {line, name, Heap::tag, [options](uint64_t, uint64_t) {
            formTable *t = reinterpret_cast<formTable *>(0x1234);
            int32_t rc = GTGetBuiltInFormTable(options, &t);
            if (rc == GT_SUCCESS) {
              EXPECT_NE(nullptr, t);
              EXPECT_EQ(GT_SUCCESS, GTFreeFormTable(t));
              return Outcome::succeeded;
            }
            EXPECT_EQ(GT_ERR_NO_MEMORY, rc);
            EXPECT_EQ(nullptr, t);
            return Outcome::failedCleanly;
          }};
}

TEST_F(AllocSweep, FormTables) {
  sweepAll({{copyOp(__LINE__, GT_FORMTABLE_COPY, "copy"), 1},
            {copyOp(__LINE__, GT_FORMTABLE_COPY | GT_FORMTABLE_STANDARD, "standard copy"), 1},
            {{__LINE__, "GTDescribeFormat", Heap::tag, [](uint64_t, uint64_t) {
                size_t count = 7;
                GTConversionInfo info[3];
                std::string format = "%s[2] %d[1] %N[3] #" + std::to_string(++coldRuns);
                int32_t rc = GTDescribeFormat(format.c_str(), nullptr, info, &count);
                if (rc == GT_SUCCESS) {
                  EXPECT_EQ(3u, count);
                  return Outcome::succeeded;
                }
                EXPECT_EQ(GT_ERR_NO_MEMORY, rc);
                EXPECT_EQ(7u, count);
                return Outcome::failedCleanly;
              }},
             -1}});
}

// ---------------------------------------------------------------- formatting

enum class Entry { format, formatPassThru, vFormat, vFormatPassThru, vpFormat, vpFormatPassThru };

const char *entryName(Entry e) {
  static const char *const names[] = {"GTFormatString",         "GTFormatStringWithPassThru",
                                      "GTvFormatString",        "GTvFormatStringWithPassThru",
                                      "GTvpFormatString",       "GTvpFormatStringWithPassThru"};
  return names[static_cast<int>(e)];
}

bool hasTable(Entry e) {
  return e == Entry::formatPassThru || e == Entry::vFormatPassThru || e == Entry::vpFormatPassThru;
}

int32_t viaVaList(formTable *table, size_t *length, GTUChar *out, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  int32_t rc = table != nullptr ? GTvFormatStringWithPassThru(nullptr, false, table, nullptr,
                                                              length, out, format, ap)
                                : GTvFormatString(nullptr, false, length, out, format, ap);
  va_end(ap);
  return rc;
}

// A vector slot points at a number's value and is a string's pointer.
template <typename T>
void *slotOf(T &value) {
  return &value;
}
void *slotOf(const char *&s) { return const_cast<char *>(s); }
void *slotOf(const GTUChar *&s) { return const_cast<GTUChar *>(s); }

template <typename... A>
int32_t callEntry(Entry e, formTable *table, size_t *length, GTUChar *out, const char *format,
                  std::tuple<A...> args) {
  return std::apply(
      [&](auto &...a) -> int32_t {
        std::vector<void *> slots = {slotOf(a)..., nullptr};
        switch (e) {
          case Entry::format: return GTFormatString(nullptr, false, length, out, format, a...);
          case Entry::formatPassThru:
            return GTFormatStringWithPassThru(nullptr, false, table, nullptr, length, out, format,
                                              a...);
          case Entry::vFormat: return viaVaList(nullptr, length, out, format, a...);
          case Entry::vFormatPassThru: return viaVaList(table, length, out, format, a...);
          case Entry::vpFormat:
            return GTvpFormatString(nullptr, false, length, out, format, slots.data());
          default:
            return GTvpFormatStringWithPassThru(nullptr, false, table, nullptr, length, out,
                                                format, slots.data());
        }
      },
      args);
}

// One formatting call swept through one entry point. A cold call gets a
// format text that no call before has used (a literal suffix that counts
// up), a warm one repeats its format. The driver's own allocations come
// first, the formatters' after them (`formatterAllocs` of them in a run):
// a driver's failure leaves the output and its length untouched, a
// formatter's failure empties the output and sets the length to 0.
template <typename... A>
Op formatOp(int line, Entry e, const char *form, bool cold, size_t capacity,
            const std::string &format, std::tuple<A...> args, formTable *table,
            uint64_t formatterAllocs) {
  std::u16string want;
  {
    std::vector<GTUChar> out(capacity, kCanary);
    size_t length = capacity;
    EXPECT_EQ(GT_SUCCESS, callEntry(e, table, &length, out.data(), format.c_str(), args))
        << format;
    want = U16(out.data(), length);
  }
  std::string name = std::string(entryName(e)) + " " + form + (cold ? " cold" : " warm");
  return {line, name, Heap::tag, [=](uint64_t failing, uint64_t allocs) {
            std::string suffix = cold ? " #" + std::to_string(++coldRuns) : "";
            std::string text = format + suffix;
            std::vector<GTUChar> out(capacity, kCanary);
            size_t length = capacity;
            int32_t rc = callEntry(e, table, &length, out.data(), text.c_str(), args);
            if (rc == GT_SUCCESS) {
              EXPECT_EQ(want + std::u16string(suffix.begin(), suffix.end()),
                        U16(out.data(), length));
              return Outcome::succeeded;
            }
            EXPECT_EQ(GT_ERR_NO_MEMORY, rc);
            bool untouched = length == capacity;
            for (GTUChar u : out) untouched &= u == kCanary;
            if (failing + formatterAllocs <= allocs)
              EXPECT_TRUE(untouched) << "the driver's failure touched the output";
            else
              EXPECT_TRUE(length == 0 && out[0] == 0) << "a formatter's failure kept output";
            return Outcome::failedCleanly;
          }};
}

TEST_F(AllocSweep, EveryEntryPointWithEveryAllocatingForm) {
  formTable *copy = nullptr;
  ASSERT_EQ(GT_SUCCESS, GTGetBuiltInFormTable(GT_FORMTABLE_COPY, &copy));
  copy->encoder = GTEncodeXMLText;
  const GTUChar *wide = W(u"w\u00FCrde");
  const GTUChar *angles = W(u"<<<<<<");
  const GTUChar *dn = W(u"CN=admin,OU=dept,O=hq");
  const char *eight = "8";

  const Entry entries[] = {Entry::format,  Entry::formatPassThru,  Entry::vFormat,
                           Entry::vFormatPassThru, Entry::vpFormat, Entry::vpFormatPassThru};
  std::vector<std::pair<Op, int>> ops;
  for (Entry e : entries) {
    for (bool cold : {true, false}) {
      // The driver alone; s and E convert their text in a scratch block;
      // U with an encoder and a precision encodes into a scratch block
      // when the whole encoding overflows the room but the kept part fits.
      ops.push_back(
          {formatOp(__LINE__, e, "d", cold, 64, "n=%d[1]", std::make_tuple(42), copy, 0), -1});
      ops.push_back({formatOp(__LINE__, e, "s", cold, 64, "<%s[1]>",
                              std::make_tuple("gr\xC3\xBC\xC3\x9F"), copy, 1),
                     -1});
      ops.push_back({formatOp(__LINE__, e, "E", cold, 64, "%E[1]!",
                              std::make_tuple("disk full"), copy, 1),
                     -1});
      ops.push_back({formatOp(__LINE__, e, "U encoded", cold, 16, "%N[1]%.2U[2]%O[3]",
                              std::make_tuple(angles), copy, hasTable(e) ? 1 : 0),
                     -1});
      ops.push_back(
          {formatOp(__LINE__, e, "every form", cold, 256,
                    "%d[1] %u[2] %o[3] %x[4] %X[5] %.1f[6] %c[7] %s[8] %U[9] %DT[10] %D[11] "
                    "%T[12] %DND[13] %DNS[14] %E[15] %EID[16] %IP[17] %N[18]%s[19]%O[20]",
                    std::make_tuple(-1, 2u, 8u, 255u, 255u, 0.25, 'c', "s", wide, "86399",
                                    "951782400", "3661", dn, dn, "err", 0x1A2Bu, "10.0.0.1",
                                    "<&>"),
                    copy, 3),
           -1});
      ops.push_back({formatOp(__LINE__, e, "star", cold, 64, "%*.*d[1]%s[2]",
                              std::make_tuple(6, 3, 7, eight), copy, 1),
                     -1});
    }
  }
  sweepAll(ops);
  EXPECT_EQ(GT_SUCCESS, GTFreeFormTable(copy));
}

// The formatters that allocate, called directly: each failure is
// GT_ERR_NO_MEMORY with the documented remaining length and no output.
TEST_F(AllocSweep, AllocatingFormatters) {
  struct Direct {
    int line;
    const char *name;
    GTFormatFn fn;
    int32_t precision;
    int32_t flags;
    GTEncodeFn encoder;
    const void *arg;
    size_t room;
    size_t remainingOnFailure;  // SIZE_MAX: unchanged
    std::u16string want;
  };
  const char *text = "disk full";
  const GTUChar *angles = W(u"<<<<");
  const Direct cases[] = {
      {__LINE__, "s", formatUTF8Str, -1, 0, nullptr, text, 32, SIZE_MAX, u"disk full"},
      {__LINE__, "s", formatUTF8Str, 3, FL_ENCODE, GTEncodeJSON, text, 32, SIZE_MAX, u"dis"},
      {__LINE__, "E", formatError, -1, FL_TAGS, nullptr, text, 32, strlen(text),
       u"<error>disk full</error>"},
      {__LINE__, "U", formatUCS2Str, 2, FL_ENCODE, GTEncodeXMLText, angles, 8, SIZE_MAX, u"&l"},
  };
  std::vector<std::pair<Op, int>> ops;
  for (const Direct &c : cases) {
    ops.push_back({{c.line, c.name, Heap::tag,
                    [c](uint64_t, uint64_t) {
                      std::vector<GTUChar> out(c.room, kCanary);
                      size_t remaining = c.room;
                      void *slot[2] = {const_cast<void *>(c.arg), nullptr};
                      int32_t rc = c.fn(c.name, -1, c.precision, c.flags, c.encoder, nullptr,
                                        slot, &remaining, out.data());
                      if (rc == GT_SUCCESS) {
                        EXPECT_EQ(c.want, U16(out.data(), remaining));
                        return Outcome::succeeded;
                      }
                      EXPECT_EQ(GT_ERR_NO_MEMORY, rc);
                      EXPECT_EQ(c.remainingOnFailure == SIZE_MAX ? c.room : c.remainingOnFailure,
                                remaining);
                      if (c.encoder == nullptr) {
                        EXPECT_EQ(kCanary, out[0]);
                      }
                      return Outcome::failedCleanly;
                    }},
                   1});
  }
  sweepAll(ops);
}

// ------------------------------------------------------- character sets

// A conversion whose scratch fails: GT_ERR_NO_MEMORY, with the destination
// and the length untouched.
Op chainedOp(int line, const char *name, bool toUtf8) {
  return {line, name, Heap::scratch, [toUtf8](uint64_t, uint64_t) {
            char out[32];
            memset(out, kByteCanary, sizeof out);
            size_t length = sizeof out;
            int32_t rc = toUtf8 ? GTMultiByteToUTF8("shift_jis", 0, 0, kSjis, &length, out)
                                : GTUTF8ToMultiByte("shift_jis", 0, 0, kUtf8, &length, out);
            if (rc == GT_SUCCESS) {
              EXPECT_EQ(std::string(toUtf8 ? kUtf8 : kSjis), std::string(out, length));
              return Outcome::succeeded;
            }
            EXPECT_EQ(GT_ERR_NO_MEMORY, rc);
            EXPECT_EQ(sizeof out, length);
            EXPECT_EQ(std::string(sizeof out, kByteCanary), std::string(out, sizeof out));
            return Outcome::failedCleanly;
          }};
}

// An operation with a plain result: `good` on success, `bad` on failure,
// and the bytes of out untouched on failure.
template <typename R>
Op plainOp(int line, const char *name, std::function<R(char *out)> call, R good, R bad) {
  return {line, name, Heap::scratch, [=](uint64_t, uint64_t) {
            char out[32];
            memset(out, kByteCanary, sizeof out);
            R r = call(out);
            if (r == good) return Outcome::succeeded;
            EXPECT_EQ(bad, r);
            EXPECT_EQ(std::string(sizeof out, kByteCanary), std::string(out, sizeof out));
            return Outcome::failedCleanly;
          }};
}

TEST_F(AllocSweep, CharacterSetFunctions) {
  using Num = int64_t;
  using Ptr = const char *;
  std::vector<std::pair<Op, int>> ops = {
      {chainedOp(__LINE__, "GTMultiByteToUTF8", true), 1},
      {chainedOp(__LINE__, "GTUTF8ToMultiByte", false), 1},
      {plainOp<Num>(__LINE__, "GTMBCharToUChar",
                    [](char *) { return GTMBCharToUChar("shift_jis", 0x944C); }, 0x732B, 0),
       2},
      {plainOp<Num>(__LINE__, "GTUCharToMBChar",
                    [](char *) { return GTUCharToMBChar("shift_jis", 0x732B); }, 0x944C, 0),
       2},
      {plainOp<Num>(__LINE__, "GTMultiByteStrcmp",
                    [](char *) { return GTMultiByteStrcmp("shift_jis", kSjis, "UTF-8", kUtf8); },
                    0, GT_ERR_NO_MEMORY),
       2},
      {plainOp<Num>(__LINE__, "GTMultiByteStricmp",
                    [](char *) { return GTMultiByteStricmp("ISO-8859-1", "abc", "UTF-8", "ABC"); },
                    0, GT_ERR_NO_MEMORY),
       2},
      {plainOp<Num>(__LINE__, "GTMultiByteStrclen",
                    [](char *) { return GTMultiByteStrclen("shift_jis", kSjis); }, 6,
                    GT_ERR_NO_MEMORY),
       1},
      // The character is looked up through GTMBCharToUChar and its scratch.
      {plainOp<Ptr>(__LINE__, "GTMultiByteStrrchr",
                    [](char *out) -> Ptr {
                      Ptr r = GTMultiByteStrrchr("shift_jis", kSjis, "shift_jis", 0x826E, out);
                      return r == out && strcmp(r, "\x82\x6E\x82\x6A") == 0 ? kRight : r;
                    },
                    kRight, nullptr),
       3},
      {plainOp<Ptr>(__LINE__, "GTMultiByteStrstr",
                    [](char *) -> Ptr {
                      return GTMultiByteStrstr("shift_jis", kSjis, "UTF-8", "\xEF\xBC\xAF");
                    },
                    kSjis + 5, nullptr),
       3},
      {plainOp<Num>(__LINE__, "GTMultiByteStrupr",
                    [](char *out) -> Num {
                      size_t length = 99;
                      Num r = GTMultiByteStrupr("ISO-8859-1", "abc", &length, out);
                      if (r == 3) {
                        EXPECT_STREQ("ABC", out);
                      } else {
                        EXPECT_EQ(99u, length) << "length changed on failure";
                      }
                      return r;
                    },
                    3, GT_ERR_NO_MEMORY),
       2},
      {plainOp<Ptr>(__LINE__, "GTMultiByteStrncpy",
                    [](char *out) -> Ptr {
                      Ptr r = GTMultiByteStrncpy(out, "shift_jis", kSjis, 4);
                      return r == out && strcmp(r, "cat\x94\x4C") == 0 ? kRight : r;
                    },
                    kRight, nullptr),
       2},
      {plainOp<Num>(__LINE__, "GTFirstChar",
                    [](char *) { return GTFirstChar("shift_jis", kSjis); }, 0x63, 0),
       3},
      // GTNextChar keeps the text on every failure; the last allocation,
      // the scratch it converts the rest back in, still returns the code.
      {{__LINE__, "GTNextChar", Heap::scratch,
        [](uint64_t, uint64_t) {
          char text[] = "a\x94\x4C" "b";
          int32_t r = GTNextChar("shift_jis", text);
          if (strcmp(text, "\x94\x4C" "b") == 0) {
            EXPECT_EQ(0x944C, r);
            return Outcome::succeeded;
          }
          EXPECT_STREQ("a\x94\x4C" "b", text);
          EXPECT_TRUE(r == 0 || r == 0x944C) << r;
          return Outcome::failedCleanly;
        }},
       4},
  };
  sweepAll(ops);
}

// Start-up allocates under its new memory tag; each failure gives
// GT_ERR_NOT_INITIALIZED and undoes all of it, and the next GTInit
// starts afresh.
TEST(AllocSweepStartUp, GTInit) {
  disarm();
  const int64_t tags = ZEDTest_LiveTags(), mutexes = ZEDTest_LiveMutexes();
  const int64_t blocks = liveBlocks();
  uint64_t n = 1;
  for (; n <= kBound; ++n) {
    SCOPED_TRACE(n);
    ZEDTest_Fail(ZEDTEST_MALLOC, n, 0, 0);
    int32_t rc = GTInit();
    uint64_t made = ZEDTest_Calls(ZEDTEST_MALLOC);
    ZEDTest_Reset();
    if (rc == GT_SUCCESS) {
      EXPECT_LT(made, n);
      EXPECT_EQ(GT_SUCCESS, GTClean());
      break;
    }
    EXPECT_EQ(GT_ERR_NOT_INITIALIZED, rc);
    EXPECT_FALSE(glotReady());
    EXPECT_EQ(tags, ZEDTest_LiveTags());
    EXPECT_EQ(mutexes, ZEDTest_LiveMutexes());
    EXPECT_EQ(blocks, liveBlocks());
    ++figures.points;
  }
  EXPECT_EQ(2u, n) << "start-up makes one allocation under its tag (the registry's sentinel)";
  EXPECT_EQ(tags, ZEDTest_LiveTags());
  EXPECT_EQ(blocks, liveBlocks());
  ++figures.operations;
}

}  // namespace
