// Allocation failure at every point of a formatting call: each failure is
// GT_ERR_NO_MEMORY with nothing leaked, and a failure of the driver's own
// allocations leaves the caller's buffer and length as they were.
#include <gtest/gtest.h>

#include <cstdarg>
#include <functional>
#include <string>
#include <vector>

#include "format/format_cache.h"
#include "format_probe.h"
#include "test_support.h"

using namespace gtest_support;

namespace {

constexpr GTUChar kFill = 0xBEEF;
constexpr size_t kCapacity = 512;
constexpr uint64_t kBound = 64;  // no call here makes nearly this many allocations

using Call = std::function<int32_t(size_t *, GTUChar *)>;

int32_t viaV(size_t *length, GTUChar *out, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  int32_t rc = GTvFormatString(nullptr, false, length, out, format, ap);
  va_end(ap);
  return rc;
}

std::string positions(int n) {
  std::string f;
  for (int pos = 1; pos <= n; ++pos) f += "%d[" + std::to_string(pos) + "]";
  return f;
}

class FormatAlloc : public StartedLibrary {
 protected:
  // Fails allocation 1, 2, ... of the call until it succeeds. The first
  // `driverAllocs` are the driver's: their failure must leave out and
  // length alone. Later ones belong to formatters, whose failure empties
  // the output. Returns the number of allocations of a successful call.
  uint64_t sweep(const Call &call, uint64_t driverAllocs, const std::u16string &want) {
    AllocFailures how{ZEDTEST_MALLOC, kBound};
    return failEachAllocation(how, [&](uint64_t n) {
             std::vector<GTUChar> out(kCapacity, kFill);
             size_t length = kCapacity;
             formatCacheClear();  // every round takes the driver's allocations
             int32_t rc = call(&length, out.data());
             EXPECT_EQ(started, liveBlocks()) << "leaked after failing allocation " << n;
             if (rc == GT_SUCCESS) {
               EXPECT_EQ(want, U16(out.data()));
               EXPECT_EQ(want.size(), length);
               return true;
             }
             EXPECT_EQ(GT_ERR_NO_MEMORY, rc);
             if (n <= driverAllocs) {
               EXPECT_EQ(kCapacity, length);
               bool untouched = true;
               for (GTUChar u : out) untouched &= u == kFill;
               EXPECT_TRUE(untouched);
             } else {
               EXPECT_EQ(0u, length);
               EXPECT_EQ(0, out[0]);
             }
             return false;
           })
        .allocs;
  }
};

TEST_F(FormatAlloc, VariadicCalls) {
  // The driver makes one allocation for the UCS-2 format, the parameter
  // array and the argument copies, and a second one only when the copies
  // are too long for the room kept for them (a long string argument).
  struct Case {
    int line;
    Call call;
    uint64_t allocs;
    std::u16string want;
  } cases[] = {
      {__LINE__, [](size_t *l, GTUChar *o) { return GTFormatString(nullptr, false, l, o, "plain"); },
       1, u"plain"},
      {__LINE__,
       [](size_t *l, GTUChar *o) {
         return GTFormatString(nullptr, true, l, o, "%*d[1] %U[2] %c[3] %.2f[4] %.1Lf[5] %!u[6] %hd[7]",
                               4, 7, W(u"wide"), 'c', 0.5, 1.5L, 1ull << 40, 3);
       },
       1, u"   7 wide c 0.50 1.5 1099511627776 3"},
      {__LINE__,
       [](size_t *l, GTUChar *o) {
         formTable t = probe::table();
         return GTFormatStringWithPassThru(nullptr, false, &t, nullptr, l, o,
                                           "%text[3]-%two[1]-%utext[2]", 5, "five", W(u"u"), "t");
       },
       1, u"t-5:five-u"},
      {__LINE__, [](size_t *l, GTUChar *o) { return viaV(l, o, "%U[1]", W(u"v")); }, 1, u"v"},
      {__LINE__,
       [](size_t *l, GTUChar *o) {
         static const std::string longText(400, 'y');
         formTable t = probe::table();
         return GTFormatStringWithPassThru(nullptr, false, &t, nullptr, l, o, "%utext[1]%text[2]",
                                           W(u"abc"), longText.c_str() + 100);
       },
       2, u"abc" + std::u16string(300, u'y')},
      // Twenty-five positions: the parameter array is sized once.
      {__LINE__,
       [](size_t *l, GTUChar *o) {
         return GTFormatString(nullptr, false, l, o, positions(25).c_str(), 1, 2, 3, 4, 5, 6, 7, 8,
                               9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25);
       },
       1, u"12345678910111213141516171819202122232425"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(c.allocs, sweep(c.call, c.allocs, c.want));
  }
}

TEST_F(FormatAlloc, FormattersThatAllocate) {
  // "s" and "E" take a scratch buffer each; the driver's one comes first.
  Call call = [](size_t *l, GTUChar *o) {
    return GTFormatString(nullptr, false, l, o, "%s[1]/%E[2]", "h\xC3\xA9", "err");
  };
  EXPECT_EQ(3u, sweep(call, 1, u"h\u00E9/err"));
}

TEST_F(FormatAlloc, VectorCallsCopyNothing) {
  int32_t n = 9;
  GTUChar u[] = {'u', 0};
  void *args[] = {&n, u, nullptr};
  Call call = [&](size_t *l, GTUChar *o) {
    return GTvpFormatString(nullptr, false, l, o, "%d[1]%U[2]", args);
  };
  EXPECT_EQ(1u, sweep(call, 1, u"9u"));
}

TEST_F(FormatAlloc, DescribeFormat) {
  GTConversionInfo info[4];
  for (uint64_t n = 1;; ++n) {
    SCOPED_TRACE(n);
    ASSERT_LE(n, kBound);
    size_t count = 4;
    ZEDTest_Fail(ZEDTEST_MALLOC, n, 0, 0);
    int32_t rc = GTDescribeFormat("%d[2]%s[1]", nullptr, info, &count);
    ZEDTest_Reset();
    EXPECT_EQ(started, liveBlocks());
    if (rc == GT_SUCCESS) {
      EXPECT_EQ(2u, count);
      EXPECT_EQ(2u, n) << "one block: the UCS-2 format and the parameter array";
      break;
    }
    EXPECT_EQ(GT_ERR_NO_MEMORY, rc);
    EXPECT_EQ(4u, count);
  }
}

TEST_F(FormatAlloc, EveryAllocationFailing) {
  std::vector<GTUChar> out(kCapacity, kFill);
  size_t length = kCapacity;
  ZEDTest_Fail(ZEDTEST_MALLOC, 1, 0, 1);
  EXPECT_EQ(GT_ERR_NO_MEMORY, GTFormatString(nullptr, false, &length, out.data(), "%d[1]", 1));
  EXPECT_EQ(kCapacity, length);
  EXPECT_EQ(kFill, out[0]);
  ZEDTest_Reset();
  EXPECT_EQ(started, liveBlocks());
}

}  // namespace
