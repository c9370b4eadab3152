// The number, character and string formatters keep no shared state: many
// threads formatting at once each get their own exact text.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "test_support.h"

namespace {

std::u16string wide(const std::string &s) { return std::u16string(s.begin(), s.end()); }

// For i = 17 this gives "17|-17|0x11|17.50|t7|é". The é is appended as a wide literal because
// wide() copies char by char and only suits ASCII.
std::u16string expectedFor(int i) {
  char hex[16];
  snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(i));
  return wide(std::to_string(i) + "|" + std::to_string(-i) + "|0x" + hex + "|" +
              std::to_string(i) + ".50|t" + std::to_string(i % 10) + "|") +
         u"\u00E9";
}

TEST(FormattersMt, ConcurrentCallsStayIndependent) {
  gtest_support::Library lib;
  ASSERT_EQ(GT_SUCCESS, lib.rc);
  constexpr int kThreads = 8;
  constexpr int kRounds = 500;
  // Each thread writes only its own element and the vector never grows while they run, so no lock
  // is needed. The counts are read after the joins.
  std::vector<int> failures(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &failures] {
      for (int k = 0; k < kRounds; ++k) {
        // The ranges do not overlap: thread 0 takes 0 to 499, thread 7 takes 3500 to 3999. Text
        // that leaked from another thread would therefore differ from expectedFor(i).
        int i = t * kRounds + k;
        std::string name = "t" + std::to_string(i % 10);
        GTUChar out[128];
        size_t length = 128;
        int32_t rc = GTFormatString(nullptr, false, &length, out,
                                    "%d[1]|%d[2]|%#x[3]|%.2f[4]|%s[5]|%U[6]", i, -i,
                                    static_cast<unsigned>(i), i + 0.5, name.c_str(), u"\u00E9");
        if (rc != GT_SUCCESS || gtest_support::U16(out, length) != expectedFor(i)) ++failures[t];
      }
    });
  }
  for (std::thread &th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(0, failures[t]) << "thread " << t;
}

}  // namespace
