// Allocation failure at every point of every public operation that
// allocates. For each operation, allocation 1, 2, 3, ... fails in turn
// (alone, and then together with every later one) until the operation
// succeeds: the library's memory tag for the message tables and the
// formatting engine, the process-heap scratch for the character-set
// functions and, in a build without sanitizers, every allocation the
// process makes during the call (Expat's, ICU's, the C library's and the
// platform layer's). Every failing run must return the function's
// documented failure value, leave alone the outputs it promises to leave
// alone, and give back every block: the tag's live count and the scratch
// count are checked after each run, the process heap by LeakSanitizer
// after each operation (in the sanitizer build).
#include <gtest/gtest.h>

#include <cerrno>
#include <cfloat>
#include <cstdarg>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "core/glot_internal.h"
#include "catalog/msgtable.h"
#include "charset/strconv.h"
#include "plural/cache.h"
#include "test_support.h"

using namespace gtest_support;

// Present in the AddressSanitizer build only.
extern "C" int __lsan_do_recoverable_leak_check() __attribute__((weak));

namespace {

constexpr uint64_t kBound = 64;  // no operation here makes nearly this many allocations
constexpr uint64_t kProcessBound = 2000;  // nor this many in the whole process
constexpr GTUChar kCanary = 0xBEEF;
constexpr char kByteCanary = '#';
MessageTable *const kUntouched = reinterpret_cast<MessageTable *>(0x1234);

// "cat" and three double-byte characters in Shift-JIS, and in UTF-8.
const char kSjis[] = "\x63\x61\x74\x94\x4C\x82\x6E\x82\x6A";
const char kUtf8[] = "cat\xE7\x8C\xAB\xEF\xBC\xAF\xEF\xBC\xAB";
// Stands for "the right text in the caller's buffer" in a pointer result.
const char kRight[] = "right";

// tag: ZED_malloc under glbResHandle; scratch: the character-set
// functions' scratch; process: any allocation of the calling thread inside
// a ProcessHeapCall.
enum class Heap { tag, scratch, process };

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

// ------------------------------------------------- the whole process heap
//
// Without sanitizers, which bring allocators of their own, the test
// replaces malloc, calloc, realloc and free by thin wrappers around the C
// library's own, so that an allocation made by any code during a library
// call can be made to fail.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define GLOT_SWEEP_PROCESS_HEAP 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
#define GLOT_SWEEP_PROCESS_HEAP 0
#endif
#endif
#ifndef GLOT_SWEEP_PROCESS_HEAP
#define GLOT_SWEEP_PROCESS_HEAP 1
#endif

// The fault point is the platform layer's ZEDTEST_PROCESS_HEAP, armed
// like every other; only the test thread's calls inside a ProcessHeapCall
// are counted.
namespace processHeap {
thread_local bool inCall = false;

#if GLOT_SWEEP_PROCESS_HEAP
// True when this allocation is to fail.
bool fails() { return inCall && ZEDTest_Check(ZEDTEST_PROCESS_HEAP) != 0; }
#endif
}  // namespace processHeap

#if GLOT_SWEEP_PROCESS_HEAP
}  // namespace

extern "C" void *__libc_malloc(size_t size);
extern "C" void *__libc_calloc(size_t count, size_t size);
extern "C" void *__libc_realloc(void *block, size_t size);
extern "C" void __libc_free(void *block);

extern "C" void *malloc(size_t size) {
  if (processHeap::fails()) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_malloc(size);
}

extern "C" void *calloc(size_t count, size_t size) {
  if (processHeap::fails()) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_calloc(count, size);
}

extern "C" void *realloc(void *block, size_t size) {
  if (processHeap::fails()) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_realloc(block, size);
}

extern "C" void free(void *block) { __libc_free(block); }

namespace {
#endif

// Marks one library call as the place where allocations count.
class ProcessHeapCall {
 public:
  ProcessHeapCall() { processHeap::inCall = true; }
  ~ProcessHeapCall() { processHeap::inCall = false; }
  ProcessHeapCall(const ProcessHeapCall &) = delete;
  ProcessHeapCall &operator=(const ProcessHeapCall &) = delete;
};

ZEDTest_Op opOf(Heap heap) {
  if (heap == Heap::tag) return ZEDTEST_MALLOC;
  if (heap == Heap::scratch) return ZEDTEST_HEAP_ALLOC;
  return ZEDTEST_PROCESS_HEAP;
}

void arm(Heap heap, uint64_t n, bool sticky) { ZEDTest_Fail(opOf(heap), n, 0, sticky ? 1 : 0); }
uint64_t calls(Heap heap) { return ZEDTest_Calls(opOf(heap)); }
void disarm() { ZEDTest_Reset(); }

uint64_t boundOf(Heap heap) { return heap == Heap::process ? kProcessBound : kBound; }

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
// up to one past the allocations of a run without failures, which must
// then succeed. Before that every run must fail cleanly, except that in
// the whole process heap a run may also succeed with its right result:
// some allocations there are optional (caches of the library, of ICU and
// of the C library do without). Returns the allocations of a run.
uint64_t sweep(const Op &op, bool sticky) {
  const uint64_t allocs = countAllocations(op);
  if (allocs >= boundOf(op.heap)) {
    ADD_FAILURE() << allocs << " allocations: more than the sweep allows";
    return allocs;
  }
  AllocFailures how{opOf(op.heap), allocs + 1, sticky, op.heap == Heap::process};
  AllocSweepResult r = failEachAllocation(how, [&](uint64_t n) {
    const int64_t tagBlocks = ZEDTest_LiveBlocks(glbResHandle);
    const int64_t scratchBlocks = ZEDTest_LiveHeapBlocks();
    const int32_t tables = msgTableList->TableCount();
    Outcome outcome = op.run(n, allocs);
    EXPECT_EQ(tagBlocks, ZEDTest_LiveBlocks(glbResHandle)) << "tag blocks leaked";
    EXPECT_EQ(scratchBlocks, ZEDTest_LiveHeapBlocks()) << "scratch blocks leaked";
    EXPECT_EQ(tables, msgTableList->TableCount()) << "a table stayed registered";
    return outcome == Outcome::succeeded;
  });
  EXPECT_EQ(allocs, r.allocs) << "a run made fewer allocations than one without failures";
  figures.points += r.failedRuns;
  return allocs;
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
      uint64_t allocs = sweep(op, false);
      sweep(op, true);
      if (row.second >= 0) {
        EXPECT_EQ(static_cast<uint64_t>(row.second), allocs);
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
             -1},
            {{__LINE__, "GTDescribeConversions", Heap::tag, [](uint64_t, uint64_t) {
                GTConversion conv[3];
                GTArgSlot slots[3];
                memset(conv, 0x5A, sizeof conv);
                GTFormatLayout l{};
                l.size = sizeof l;
                l.conversions = conv;
                l.conversionSize = sizeof conv[0];
                l.conversionRoom = 3;
                l.slots = slots;
                l.slotSize = sizeof slots[0];
                l.slotRoom = 3;
                int32_t rc = GTDescribeConversions("%s[2] %*d[1] %%", nullptr, &l);
                if (rc == GT_SUCCESS) {
                  EXPECT_EQ(3u, l.conversionCount);
                  EXPECT_EQ(3u, l.slotCount);
                  return Outcome::succeeded;
                }
                EXPECT_EQ(GT_ERR_NO_MEMORY, rc);
                EXPECT_EQ(GT_ERR_NO_MEMORY, l.check.code);
                EXPECT_EQ(GT_FMT_NO_MEMORY, l.check.reason);
                EXPECT_EQ(0u, l.conversionCount);
                EXPECT_EQ(0x5A5A5A5Au, conv[0].kind);
                return Outcome::failedCleanly;
              }},
             1},
            {{__LINE__, "GTCompareFormats", Heap::tag, [](uint64_t, uint64_t) {
                GTFormatDifference d[2];
                size_t count = 2;
                int32_t rc = GTCompareFormats("%u[1] %s[2]", "%d[1]", nullptr, d, sizeof d[0], &count);
                if (rc == GT_SUCCESS) {
                  EXPECT_EQ(2u, count);
                  EXPECT_EQ(GT_DIFF_FORM, d[1].reason);
                  return Outcome::succeeded;
                }
                EXPECT_EQ(GT_ERR_NO_MEMORY, rc);
                EXPECT_EQ(2u, count);
                return Outcome::failedCleanly;
              }},
             4}});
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
      // The driver alone; s (unless its text is ASCII and goes to no
      // encoder) and E convert their text in a scratch block;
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
                    copy, hasTable(e) ? 2 : 1),
           -1});
      ops.push_back({formatOp(__LINE__, e, "star", cold, 64, "%*.*d[1]%s[2]",
                              std::make_tuple(6, 3, 7, eight), copy, 0),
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
      {__LINE__, "s", formatUTF8Str, -1, 0, nullptr, "gr\xC3\xBCn", 32, SIZE_MAX, u"gr\u00FCn"},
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

// ------------------------------------------------------- plural categories

// First uses of plural rules, each run from an empty cache: Russian, then
// Ukrainian (the same rules, so only its name is new), then with samples
// Russian's samples. A call that fails leaves its output alone and gives
// GT_ERR_NO_MEMORY, or GT_ERR_UNICODE_FAILURE where ICU's data could not
// be read for want of memory.
Op pluralOp(int line, Heap heap, bool samples) {
  std::string name = std::string("GTPluralSelect, first uses") + (samples ? ", GTPluralSamples" : "");
  return {line, name, heap, [heap, samples](uint64_t, uint64_t) {
            pluralCacheClear();
            int32_t ru = -1, uk = -1;
            char text[64] = "#";
            size_t length = sizeof text;
            int32_t rc;
            {
              ProcessHeapCall call;
              rc = GTPluralSelect("ru", GT_PLURAL_CARDINAL, 21, &ru);
              if (rc == GT_SUCCESS) rc = GTPluralSelect("uk", GT_PLURAL_CARDINAL, 22, &uk);
              if (rc == GT_SUCCESS && samples)
                rc = GTPluralSamples("ru", GT_PLURAL_CARDINAL, GT_PLURAL_ONE, text, &length);
            }
            pluralCacheClear();
            if (rc == GT_SUCCESS) {
              EXPECT_EQ(GT_PLURAL_ONE, ru);
              EXPECT_EQ(GT_PLURAL_FEW, uk);
              if (samples) {
                EXPECT_STREQ("1 21 31 41 51 61 71 81 101 1001", text);
              }
              return Outcome::succeeded;
            }
            if (heap == Heap::process)
              EXPECT_TRUE(rc == GT_ERR_NO_MEMORY || rc == GT_ERR_UNICODE_FAILURE) << rc;
            else
              EXPECT_EQ(GT_ERR_NO_MEMORY, rc);
            EXPECT_TRUE(ru == -1 || ru == GT_PLURAL_ONE);
            EXPECT_TRUE(uk == -1 || (ru == GT_PLURAL_ONE && uk == GT_PLURAL_FEW));
            EXPECT_STREQ("#", text);
            EXPECT_EQ(sizeof text, length);
              return Outcome::failedCleanly;
            }};
}

// --------------------------------------------------------- writing catalogs

// GTWriteMessages of three messages into a buffer whose bytes must stay
// as they were on a failure; heap is the scratch or the whole process.
Op writeOp(int line, Heap heap) {
  return {line, "GTWriteMessages", heap, [](uint64_t, uint64_t) {
            const GTCatalogHeader h = {"de", "Notes", "2.0"};
            const char *const notes[] = {"id: inbox"};
            const GTCatalogMessage ms[] = {{3, "In %s[2] warten %d[1] \\ <Nachrichten>", notes, 1},
                                           {1, "Caf\xC3\xA9 %%", nullptr, 0},
                                           {2, "", nullptr, 0}};
            std::string out(1024, kByteCanary);
            size_t size = out.size();
            int32_t rc;
            {
              ProcessHeapCall c;
              rc = GTWriteMessages(&h, ms, 3, &out[0], &size);
            }
            if (rc == GT_SUCCESS) {
              EXPECT_NE(std::string::npos, out.find("<x id=\"2\" ts=\"%s\"/>"));
              return Outcome::succeeded;
            }
            EXPECT_EQ(GT_ERR_NO_MEMORY, rc);
            EXPECT_EQ(1024u, size);
            EXPECT_EQ(std::string(1024, kByteCanary), out) << "nothing written";
            return Outcome::failedCleanly;
          }};
}

TEST_F(AllocSweep, PluralRules) {
  sweepAll({{pluralOp(__LINE__, Heap::tag, false), 3},  // the rule set and two names
            {pluralOp(__LINE__, Heap::tag, true), 4}});  // and the samples
}

TEST_F(AllocSweep, WritingCatalogs) {
  sweepAll({{writeOp(__LINE__, Heap::scratch), 2}});  // the numbers' copy, a text's units
}

// ----------------------------------------------- the whole process heap

#if GLOT_SWEEP_PROCESS_HEAP
bool oneOf(int32_t rc, std::initializer_list<int32_t> codes) {
  for (int32_t c : codes)
    if (rc == c) return true;
  return false;
}

// The failures an allocation may cause in the message-file functions:
// the library's own, a parser that cannot be created, and the platform's
// own code from opening or reading the file.
bool messageFileFailure(int32_t rc) {
  return oneOf(rc, {GT_ERR_NO_MEMORY, GT_ERR_FAILED, ZED_ERR_NO_MEMORY});
}

Op processLoadOp(int line, bool raw) {
  return {line, raw ? "GTLoadRawMessages" : "GTLoadMessages", Heap::process,
          [raw](uint64_t, uint64_t) {
            MessageTable *t = kUntouched;
            std::string path = dataPath("ok_basic.xlf");
            int32_t rc;
            {
              ProcessHeapCall call;
              rc = raw ? GTLoadRawMessages(path.c_str(), &t) : GTLoadMessages(path.c_str(), &t);
            }
            if (rc == GT_SUCCESS) {
              char *m = nullptr;
              EXPECT_EQ(GT_SUCCESS, GTGetMessage(t, 6, &m));
              EXPECT_STREQ("Caf\xC3\xA9 <&> \xE2\x98\xBA", m);
              EXPECT_EQ(GT_SUCCESS, GTFreeMessages(t));
              return Outcome::succeeded;
            }
            EXPECT_TRUE(messageFileFailure(rc)) << rc;
            EXPECT_TRUE(t == nullptr || t == kUntouched);
            return Outcome::failedCleanly;
          }};
}

// A formatting call with a format text of its own each time.
Op processFormatOp(int line, const char *name, size_t capacity, const char *format,
                   std::function<int32_t(size_t *, GTUChar *, const char *)> call) {
  std::u16string want;
  {
    std::vector<GTUChar> out(capacity);
    size_t length = capacity;
    EXPECT_EQ(GT_SUCCESS, call(&length, out.data(), format));
    want = U16(out.data(), length);
  }
  return {line, name, Heap::process, [=](uint64_t, uint64_t) {
            std::string suffix = " #" + std::to_string(++coldRuns);
            std::string text = format + suffix;
            std::vector<GTUChar> out(capacity, kCanary);
            size_t length = capacity;
            int32_t rc;
            {
              ProcessHeapCall c;
              rc = call(&length, out.data(), text.c_str());
            }
            if (rc == GT_SUCCESS) {
              // The texts are long: report where they differ, not them.
              std::u16string got = U16(out.data(), length);
              std::u16string expected = want + std::u16string(suffix.begin(), suffix.end());
              size_t at = 0;
              while (at < got.size() && at < expected.size() && got[at] == expected[at]) ++at;
              EXPECT_TRUE(got == expected) << "success with a wrong text: " << got.size()
                                           << " units, the first wrong one at " << at;
              return Outcome::succeeded;
            }
            EXPECT_EQ(GT_ERR_NO_MEMORY, rc);
            bool untouched = length == capacity;
            for (GTUChar u : out) untouched &= u == kCanary;
            EXPECT_TRUE(untouched || (length == 0 && out[0] == 0));
            return Outcome::failedCleanly;
          }};
}

// A conversion with a converter to open: ICU's allocations fail too.
Op processConversionOp(int line, const char *name,
                       std::function<int32_t(size_t *, char *)> call, const std::string &want,
                       std::initializer_list<int32_t> failures) {
  std::vector<int32_t> allowed(failures);
  return {line, name, Heap::process, [=](uint64_t, uint64_t) {
            char out[64];
            memset(out, kByteCanary, sizeof out);
            size_t length = sizeof out;
            converterCacheClear();
            int32_t rc;
            {
              ProcessHeapCall c;
              rc = call(&length, out);
            }
            if (rc == GT_SUCCESS) {
              EXPECT_EQ(want, std::string(out, length));
              return Outcome::succeeded;
            }
            bool known = false;
            for (int32_t a : allowed) known |= rc == a;
            EXPECT_TRUE(known) << rc;
            EXPECT_EQ(sizeof out, length);
            if (rc != GT_ERR_NO_MEMORY && rc != GT_ERR_CONVERTER_OPEN) {
              EXPECT_EQ(0, out[0]);
            }
            return Outcome::failedCleanly;
          }};
}

TEST_F(AllocSweep, WholeProcessHeap) {
  static long double largest = LDBL_MAX;
  std::vector<std::pair<Op, int>> ops;
  ops.push_back({processLoadOp(__LINE__, false), -1});
  ops.push_back({processLoadOp(__LINE__, true), -1});
  ops.push_back({{__LINE__, "GTCheckMessageFile", Heap::process,
                  [](uint64_t, uint64_t) {
                    GTCheckReport report;
                    std::string path = dataPath("ok_basic.xlf");
                    int32_t rc;
                    {
                      ProcessHeapCall c;
                      rc = GTCheckMessageFile(path.c_str(), true, &report);
                    }
                    EXPECT_EQ(rc, report.code);
                    if (rc == GT_SUCCESS) return Outcome::succeeded;
                    EXPECT_TRUE(messageFileFailure(rc)) << rc;
                    return Outcome::failedCleanly;
                  }},
                 -1});
  ops.push_back({{__LINE__, "GTCheckMessageFileVisit", Heap::process,
                  [](uint64_t, uint64_t) {
                    GTCheckReport report;
                    std::string path = dataPath("ok_basic.xlf");
                    uint32_t visited = 0;
                    GTMessageVisitFn count = [](void *c, uint32_t, const char *, uint32_t, uint32_t) {
                      ++*static_cast<uint32_t *>(c);
                    };
                    int32_t rc;
                    {
                      ProcessHeapCall c;
                      rc = GTCheckMessageFileVisit(path.c_str(), false, &report, count, &visited);
                    }
                    EXPECT_EQ(rc, report.code);
                    EXPECT_LE(visited, 6u);
                    if (rc == GT_SUCCESS) {
                      EXPECT_EQ(6u, visited);
                      return Outcome::succeeded;
                    }
                    EXPECT_TRUE(messageFileFailure(rc)) << rc;
                    return Outcome::failedCleanly;
                  }},
                 -1});
  ops.push_back({{__LINE__, "GTCheckMessageFileProblems", Heap::process,
                  [](uint64_t, uint64_t) {
                    GTCheckReport report;
                    std::string path = dataPath("bad_repeat_then_entity.xlf");
                    uint32_t repeats = 0;
                    GTProblemVisitFn count = [](void *c, const GTCheckReport *) {
                      ++*static_cast<uint32_t *>(c);
                    };
                    int32_t rc;
                    {
                      ProcessHeapCall c;
                      rc = GTCheckMessageFileProblems(path.c_str(), false, &report, nullptr, count,
                                                      &repeats);
                    }
                    EXPECT_EQ(rc, report.code);
                    EXPECT_LE(repeats, 1u);
                    if (rc == GT_ERR_BAD_MSG_FILE) {
                      EXPECT_EQ(1u, repeats);
                      EXPECT_EQ(29u, report.line);
                      return Outcome::succeeded;
                    }
                    EXPECT_TRUE(messageFileFailure(rc)) << rc;
                    return Outcome::failedCleanly;
                  }},
                 -1});
  ops.push_back({{__LINE__, "GTGetMsgFileVer", Heap::process,
                  [](uint64_t, uint64_t) {
                    char version[GT_MSG_VERSION_MAX] = "x";
                    std::string path = dataPath("ok_basic.xlf");
                    int32_t rc;
                    {
                      ProcessHeapCall c;
                      rc = GTGetMsgFileVer(path.c_str(), version);
                    }
                    if (rc == GT_SUCCESS) {
                      EXPECT_STREQ("1.0", version);
                      return Outcome::succeeded;
                    }
                    EXPECT_TRUE(messageFileFailure(rc)) << rc;
                    EXPECT_STREQ("", version);
                    return Outcome::failedCleanly;
                  }},
                 -1});
  // The C library's printf needs the heap for the longest renderings.
  ops.push_back({processFormatOp(__LINE__, "GTFormatString %.16445Lf", 25000, "%.16445Lf[1]",
                                 [](size_t *l, GTUChar *o, const char *f) {
                                   return GTFormatString(nullptr, false, l, o, f, largest);
                                 }),
                 -1});
  ops.push_back({processFormatOp(__LINE__, "GTFormatString %8000.3000Lf", 12000, "%8000.3000Lf[1]",
                                 [](size_t *l, GTUChar *o, const char *f) {
                                   return GTFormatString(nullptr, false, l, o, f, -largest / 3);
                                 }),
                 -1});
  ops.push_back({processFormatOp(__LINE__, "GTvpFormatString", 512, "%s[1] %E[2] %DT[3] %U[4]",
                                 [](size_t *l, GTUChar *o, const char *f) {
                                   void *args[] = {const_cast<char *>("gr\xC3\xBC\xC3\x9F"),
                                                   const_cast<char *>("disk full"),
                                                   const_cast<char *>("86399"),
                                                   const_cast<GTUChar *>(W(u"wide")), nullptr};
                                   return GTvpFormatString(nullptr, true, l, o, f, args);
                                 }),
                 -1});
  ops.push_back({writeOp(__LINE__, Heap::process), -1});
  ops.push_back({{__LINE__, "GTMapCodePage", Heap::process,
                  [](uint64_t, uint64_t) {
                    GTCodePageMap m;
                    memset(&m, 0, sizeof m);
                    char reason[160];
                    int32_t rc;
                    {
                      ProcessHeapCall c;
                      rc = GTMapCodePage("EUC-JP", &m, reason, sizeof reason);
                    }
                    if (rc == GT_SUCCESS) {
                      EXPECT_EQ(-3, m.map[0x8F]);
                      EXPECT_EQ(0x732B, m.convert(m.data, "\xC7\xAD"));
                      m.release(m.data);
                      return Outcome::succeeded;
                    }
                    EXPECT_TRUE(oneOf(rc, {GT_ERR_NO_MEMORY, GT_ERR_CONVERTER_OPEN})) << rc;
                    EXPECT_EQ(nullptr, m.release) << "a refused map is untouched";
                    return Outcome::failedCleanly;
                  }},
                 -1});
  ops.push_back({processConversionOp(
                     __LINE__, "GTUCS2ToMultiByte",
                     [](size_t *l, char *o) {
                       return GTUCS2ToMultiByte("EUC-JP", 0, 0, W(u"\u732B!"), l, o);
                     },
                     "\xC7\xAD!", {GT_ERR_CONVERTER_OPEN, GT_ERR_UNICODE_FAILURE}),
                 -1});
  ops.push_back({processConversionOp(
                     __LINE__, "GTMultiByteToUTF8",
                     [](size_t *l, char *o) {
                       return GTMultiByteToUTF8("shift_jis", 0, 0, kSjis, l, o);
                     },
                     kUtf8, {GT_ERR_NO_MEMORY, GT_ERR_CONVERTER_OPEN, GT_ERR_UNICODE_FAILURE}),
                 -1});
  ops.push_back({processConversionOp(
                     __LINE__, "GTMultiByteStrupr",
                     [](size_t *l, char *o) -> int32_t {
                       int64_t r = GTMultiByteStrupr("UTF-8", "abc", l, o);
                       return r < 0 ? static_cast<int32_t>(r) : GT_SUCCESS;
                     },
                     "ABC", {GT_ERR_NO_MEMORY, GT_ERR_CONVERTER_OPEN, GT_ERR_UNICODE_FAILURE}),
                 -1});
  ops.push_back({processConversionOp(
                     __LINE__, "GTMultiByteStrrchr",
                     [](size_t *l, char *o) -> int32_t {
                       const char *r = GTMultiByteStrrchr("shift_jis", kSjis, "shift_jis", 0x826E, o);
                       if (r == nullptr) return GT_ERR_NO_MEMORY;  // its only failure value
                       *l = strlen(r);
                       return GT_SUCCESS;
                     },
                     "\x82\x6E\x82\x6A", {GT_ERR_NO_MEMORY}),
                 -1});
  ops.push_back({{__LINE__, "GTNextChar", Heap::process,
                  [](uint64_t, uint64_t) {
                    char text[] = "a\x94\x4C" "b";
                    converterCacheClear();
                    int32_t r;
                    {
                      ProcessHeapCall c;
                      r = GTNextChar("shift_jis", text);
                    }
                    if (strcmp(text, "\x94\x4C" "b") == 0) {
                      EXPECT_EQ(0x944C, r);
                      return Outcome::succeeded;
                    }
                    EXPECT_STREQ("a\x94\x4C" "b", text);
                    EXPECT_TRUE(r == 0 || r == 0x944C) << r;
                    return Outcome::failedCleanly;
                  }},
                 -1});
  ops.push_back({{__LINE__, "GTGetBuiltInFormTable copy", Heap::process,
                  [](uint64_t, uint64_t) {
                    formTable *t = reinterpret_cast<formTable *>(0x1234);
                    int32_t rc;
                    {
                      ProcessHeapCall c;
                      rc = GTGetBuiltInFormTable(GT_FORMTABLE_COPY, &t);
                    }
                    if (rc == GT_SUCCESS) {
                      EXPECT_EQ(GT_SUCCESS, GTFreeFormTable(t));
                      return Outcome::succeeded;
                    }
                    EXPECT_EQ(GT_ERR_NO_MEMORY, rc);
                    EXPECT_EQ(nullptr, t);
                    return Outcome::failedCleanly;
                  }},
                 -1});
  ops.push_back({processFormatOp(
                     __LINE__, "GTFormatString every form", 512,
                     "%d[1] %u[2] %o[3] %x[4] %X[5] %.1f[6] %c[7] %s[8] %U[9] %DT[10] %D[11] "
                     "%T[12] %DND[13] %DNS[14] %E[15] %EID[16] %IP[17]",
                     [](size_t *l, GTUChar *o, const char *f) {
                       return GTFormatString(nullptr, true, l, o, f, -1, 2u, 8u, 255u, 255u, 0.25,
                                             'c', "s", W(u"w"), "86399", "951782400", "3661",
                                             W(u"a.b"), W(u"a.b"), "err", 0x1A2Bu, "10.0.0.1");
                     }),
                 -1});
  sweepAll(ops);
}

// ICU's allocations while it opens its plural data (ICU's own rules
// objects, which drop conditions silently when a copy runs out of memory,
// are not used).
TEST_F(AllocSweep, PluralRulesWholeProcessHeap) {
  sweepAll({{pluralOp(__LINE__, Heap::process, false), -1},
            {pluralOp(__LINE__, Heap::process, true), -1}});
}
#endif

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

#if GLOT_SWEEP_PROCESS_HEAP
// The same with every allocation of the process: the platform layer's tag
// and mutexes, the registry object and the C library's locale included.
TEST(AllocSweepStartUp, GTInitWholeProcessHeap) {
  disarm();
  const int64_t tags = ZEDTest_LiveTags(), mutexes = ZEDTest_LiveMutexes();
  const int64_t blocks = liveBlocks();
  uint64_t n = 1;
  for (; n <= kProcessBound; ++n) {
    SCOPED_TRACE(n);
    arm(Heap::process, n, false);
    int32_t rc;
    {
      ProcessHeapCall call;
      rc = GTInit();
    }
    uint64_t made = calls(Heap::process);
    disarm();
    if (rc == GT_SUCCESS) {
      EXPECT_EQ(GT_SUCCESS, GTClean());
      if (made < n) break;  // no allocation failed: the sweep is over
      continue;             // an optional one failed (the locale's)
    }
    EXPECT_EQ(GT_ERR_NOT_INITIALIZED, rc);
    EXPECT_FALSE(glotReady());
    EXPECT_EQ(tags, ZEDTest_LiveTags());
    EXPECT_EQ(mutexes, ZEDTest_LiveMutexes());
    EXPECT_EQ(blocks, liveBlocks());
    ++figures.points;
  }
  EXPECT_LT(n, kProcessBound);
  ++figures.operations;
}
#endif

}  // namespace
