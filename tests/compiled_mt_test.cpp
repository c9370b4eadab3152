// Compiled tables under threads: loads, lookups and frees of the same
// compiled file on several threads at once, beside XLIFF loads, keep every
// table whole and give every block back.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "catalog/compiled.h"
#include "test_support.h"
#include "xliff_support.h"

namespace {

using gtest_support::TempFile;
using xliff_support::doc;
using xliff_support::unit;

std::string catalog() {
  std::string units;
  for (int i = 1; i <= 200; ++i) units += unit(std::to_string(i), "m" + std::to_string(i));
  return doc(units);
}

std::string compiled(const char *xlf) {
  size_t size = 0;
  GTCompileMessages(xlf, false, nullptr, &size);
  std::string image(size, '\0');
  EXPECT_EQ(GT_SUCCESS, GTCompileMessages(xlf, false, &image[0], &size));
  return image;
}

class CompiledThreads : public xliff_support::StartedLibrary {};

TEST_F(CompiledThreads, LoadLookUpAndFreeOnEightThreads) {
  TempFile xlf(catalog());
  TempFile gcat(compiled(xlf.path()), ".gcat");
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int k = 0; k < 8; ++k) {
    threads.emplace_back([&, k] {
      const char *path = k == 0 ? xlf.path() : gcat.path();
      for (int round = 0; round < 40; ++round) {
        MessageTable *t = nullptr;
        if (GTLoadMessages(path, &t) != GT_SUCCESS) {
          ++wrong;
          continue;
        }
        for (uint32_t n = 1; n <= 200; n += 13)
          if (xliff_support::msg(t, n) != "m" + std::to_string(n)) ++wrong;
        if (GTFreeMessages(t) != GT_SUCCESS) ++wrong;
      }
    });
  }
  for (std::thread &t : threads) t.join();
  EXPECT_EQ(0, wrong.load());
}

// Eight threads look up every message of one table at once, each in its
// own order, so that first lookups of the same message meet: every
// lookup serves the message, and a damaged one is refused on every
// thread.
TEST_F(CompiledThreads, FirstLookupsOfOneTableOnEightThreads) {
  TempFile xlf(catalog());
  std::string image = compiled(xlf.path());
  const CompiledHeader *h = reinterpret_cast<const CompiledHeader *>(image.data());
  image[compiledLayout(*h).text + 1] ^= 1;  // message 1's text
  TempFile gcat(image, ".gcat");
  for (int round = 0; round < 10; ++round) {
    MessageTable *t = nullptr;
    ASSERT_EQ(GT_SUCCESS, GTLoadMessages(gcat.path(), &t));
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (uint32_t k = 0; k < 8; ++k) {
      threads.emplace_back([&, k] {
        for (uint32_t i = 0; i < 200; ++i) {
          uint32_t n = (i * (2 * k + 1) + k * 25) % 200 + 1;
          std::string want = n == 1 ? "<error -7996>" : "m" + std::to_string(n);
          if (xliff_support::msg(t, n) != want) ++wrong;
        }
      });
    }
    for (std::thread &th : threads) th.join();
    EXPECT_EQ(0, wrong.load());
    EXPECT_EQ(GT_SUCCESS, GTFreeMessages(t));
  }
}

}  // namespace
