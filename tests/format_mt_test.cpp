// Formatting on many threads at once: through the shared table while
// another thread keeps changing its encoder, through private copies made
// and freed on each thread, and without any table.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "format_probe.h"
#include "test_support.h"

using namespace gtest_support;

namespace {

// Worker threads format in a loop and compare each result with the text its arguments must give,
// adding mismatches to an atomic counter. The main thread asserts on that counter once the workers
// are joined. In the first test the encoder can change between any two calls, so a result may
// match any one of three texts. In the second each worker has exactly one right answer per call.
constexpr int kRounds = 1500;
constexpr size_t kCapacity = 64;

std::u16string format(formTable *table, const char *f, const char *s, int n) {
  GTUChar out[kCapacity];
  size_t length = kCapacity;
  int32_t rc = GTFormatStringWithPassThru(nullptr, false, table, nullptr, &length, out, f, s, n);
  // A failed call comes back as a text no caller expects, so the workers count it as a mismatch
  // without looking at codes.
  return rc == GT_SUCCESS ? U16(out) : u"(failed)";
}

using FormatThreads = StartedLibrary;

TEST_F(FormatThreads, SharedTableWhileTheEncoderChanges) {
  formTable *shared = nullptr;
  ASSERT_EQ(GT_SUCCESS, GTGetBuiltInFormTable(0, &shared));
  std::atomic<bool> done{false};
  std::atomic<int> bad{0};
  std::thread changer([&] {
    GTEncodeFn encoders[] = {probe::braces, probe::brackets, nullptr};
    // Spins until done is set, cycling through braces, brackets and no encoder.
    for (int i = 0; !done.load(); ++i) GTRegisterEncoder(encoders[i % 3]);
  });

  // The built-in "s" through the shared table, and the probe's "enc" in a
  // caller's table whose chain reaches the shared table's encoder.
  auto throughShared = [&] {
    for (int i = 0; i < kRounds; ++i) {
      std::u16string t = format(shared, "%N[1]%s[2]%O[3]=%d[4]", "v", 7);
      // A call may see any of the three encoders, but must use one whole: a mixture such as "{v]"
      // counts as bad.
      if (t != u"v=7" && t != u"{v}=7" && t != u"[v]=7") bad.fetch_add(1);
    }
  };
  auto chained = [&] {
    // front has no encoder of its own, so the lookup goes on to the shared table.
    formTable front = probe::table(shared);
    for (int i = 0; i < kRounds; ++i) {
      std::u16string t = format(&front, "%N[1]%enc[2]%O[3]:%num[4]", "w", 8);
      if (t != u"w:8" && t != u"{w}:8" && t != u"[w]:8") bad.fetch_add(1);
    }
  };
  std::vector<std::thread> workers;
  for (int i = 0; i < 3; ++i) {
    workers.emplace_back(throughShared);
    workers.emplace_back(chained);
  }
  for (std::thread &t : workers) t.join();
  // Set only after the workers have finished, so the encoder keeps changing throughout their run;
  // it must precede the join below, or the changer would never end.
  done.store(true);
  changer.join();
  EXPECT_EQ(0, bad.load());
}

TEST_F(FormatThreads, PrivateCopiesAndNoTable) {
  ASSERT_EQ(GT_SUCCESS, GTRegisterEncoder(probe::brackets));  // never reached from these
  std::atomic<int> bad{0};
  auto privateCopies = [&](int seed) {
    for (int i = 0; i < kRounds / 10; ++i) {
      formTable *copy = nullptr;
      int32_t options = GT_FORMTABLE_COPY | (i % 2 != 0 ? GT_FORMTABLE_STANDARD : 0);
      if (GTGetBuiltInFormTable(options, &copy) != GT_SUCCESS) {
        bad.fetch_add(1);
        continue;
      }
      copy->encoder = probe::braces;  // a copy is the caller's own
      for (int j = 0; j < 10; ++j) {
        // For seed 2, i 3 and j 4, n is 2034 and the expected text "{x}#7f2".
        int n = seed * 1000 + i * 10 + j;
        char want[32];
        snprintf(want, sizeof want, "{x}#%x", n);
        if (Utf8(format(copy, "%N[1]%s[2]%O[3]#%x[4]", "x", n)) != want) bad.fetch_add(1);
      }
      if (GTFreeFormTable(copy) != GT_SUCCESS) bad.fetch_add(1);
    }
  };
  auto noTable = [&] {
    for (int i = 0; i < kRounds; ++i)
      if (format(nullptr, "%N[3]%d[2]<-%s[1]%O[4]", "v", i % 10) !=
          std::u16string(1, u'0' + i % 10) + u"<-v")
        bad.fetch_add(1);
  };
  auto describe = [&] {
    GTConversionInfo info[3];
    for (int i = 0; i < kRounds; ++i) {
      // Reset each round, because the call overwrites it with the number of positions.
      size_t count = 3;
      if (GTDescribeFormat("%s[2]%N[1]%O[3]", nullptr, info, &count) != GT_SUCCESS || count != 3 ||
          info[1].id != FT_s || (info[1].flags & FL_ENCODE) == 0)
        bad.fetch_add(1);
    }
  };
  std::vector<std::thread> workers;
  for (int i = 0; i < 3; ++i) {
    workers.emplace_back(privateCopies, i + 1);
    workers.emplace_back(noTable);
    workers.emplace_back(describe);
  }
  for (std::thread &t : workers) t.join();
  EXPECT_EQ(0, bad.load());
}

}  // namespace
