// Damage a compiled catalog may suffer, tried exhaustively: every change
// of one byte to each of its 255 other values, every burst of 2 to 32 bits
// at every bit, and every truncation, of three catalogs in both forms.
// Each is refused: the check of the whole file refuses it, and a load
// either refuses it or serves every message exactly as the undamaged file
// does until some lookup refuses. The sweeps run the checks on images in
// memory (a private copy, and one at the slot array's address); samples
// of the same damage go through files and the public calls.
#include <sys/mman.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "catalog/compiled.h"
#include "test_support.h"
#include "xliff_support.h"

namespace {

using gtest_support::TempFile;

class CompiledDamage : public xliff_support::StartedLibrary {};

const std::string examples = std::string(GLOT_TEST_DATA) + "/../../examples/catalog/";

// demo_de: 8 messages, slots in place; orders_en: placeholders of every
// kind; ok_gaps: numbers 3 and 7 only, so its slot array holds zeros.
const char *const kCatalogs[] = {"demo_de.xlf", "orders_en.xlf", "ok_gaps.xlf"};

std::string pathOf(const std::string &name) {
  return name.compare(0, 3, "ok_") == 0 ? std::string(GLOT_TEST_DATA) + "/" + name
                                        : examples + name;
}

std::string compileBytes(const std::string &path, bool raw) {
  size_t size = 0;
  GTCompileMessages(path.c_str(), raw, nullptr, &size);
  std::string image(size, '\0');
  EXPECT_EQ(GT_SUCCESS, GTCompileMessages(path.c_str(), raw, &image[0], &size));
  return image;
}

// What each number's lookup gives: "" refused, "-" no text, else "+" and
// the text.
using Served = std::vector<std::string>;

std::string servedText(int32_t rc, const char *m) {
  if (rc != GT_SUCCESS) return "";
  return m == nullptr ? "-" : "+" + std::string(m, GTMsgLen(m));
}

// The load's checks and every lookup of an unregistered table over
// image; empty when the load refuses.
Served lookUpAll(const unsigned char *image, size_t size, bool raw) {
  MessageTable *t = nullptr;
  CompiledVerdict v;
  if (openCompiledImage(image, size, raw, false, &t, &v) != GT_SUCCESS) return Served();
  Served served(uint64_t{t->msgCount} + 1, "-");
  for (uint32_t n = 1; n <= t->msgCount; ++n) {
    int32_t rc = checkCompiledMessage(t, n, nullptr);
    served[n] = servedText(rc, rc == GT_SUCCESS ? t->msgArray[n] : nullptr);
  }
  releaseCompiled(t);
  return served;
}

bool wholeCheckPasses(const unsigned char *image, size_t size, bool raw) {
  MessageTable *t = nullptr;
  CompiledVerdict v;
  if (openCompiledImage(image, size, raw, true, &t, &v) != GT_SUCCESS) return false;
  releaseCompiled(t);
  return true;
}

// Whether a damaged image's lookups were refused in time: a refused load,
// or lookups that serve only what the good image serves and refuse at
// least one number.
bool refusedInTime(const Served &good, const Served &bad) {
  if (bad.empty()) return true;
  if (bad.size() != good.size()) return false;
  bool refused = false;
  for (size_t n = 1; n < bad.size(); ++n) {
    if (bad[n].empty())
      refused = true;
    else if (bad[n] != good[n])
      return false;
  }
  return refused;
}

// An image to damage, with a private copy and, where the build maps slot
// arrays in place, a copy at its slot array's address.
class Target {
 public:
  Target(const std::string &image, bool raw) : good_(image), raw_(raw), copy_(image.size()) {
    memcpy(copy_.data(), image.data(), image.size());
    served_ = lookUpAll(copy_.data(), copy_.size(), raw);
    CompiledHeader h;
    memcpy(&h, image.data(), sizeof h);
    void *want = reinterpret_cast<void *>(static_cast<uintptr_t>(uint64_t{h.slotBase} << 16));
    if (kSlotsInPlace && hasSlots(h)) {
      void *map = mmap(want, image.size(), PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
      if (map == want) place_ = static_cast<unsigned char *>(map);
      else if (map != MAP_FAILED) munmap(map, image.size());
    }
    if (place_ != nullptr) {
      memcpy(place_, image.data(), image.size());
      EXPECT_EQ(served_, lookUpAll(place_, image.size(), raw)) << "in place";
    }
  }
  ~Target() {
    if (place_ != nullptr) munmap(place_, good_.size());
  }
  Target(const Target &) = delete;
  Target &operator=(const Target &) = delete;

  size_t size() const { return good_.size(); }
  unsigned char at(size_t i) const { return static_cast<unsigned char>(good_[i]); }
  const Served &served() const { return served_; }

  // Sets byte i to value in the copies, checks them, and restores them.
  // False when some check let the change pass.
  bool refuses(size_t i, unsigned char value) {
    copy_[i] = value;
    bool ok = !wholeCheckPasses(copy_.data(), copy_.size(), raw_) &&
              refusedInTime(served_, lookUpAll(copy_.data(), copy_.size(), raw_));
    copy_[i] = at(i);
    if (place_ != nullptr) {
      place_[i] = value;
      ok = ok && refusedInTime(served_, lookUpAll(place_, size(), raw_));
      place_[i] = at(i);
    }
    return ok;
  }

  // The same for a burst of bits bits from bit first on (bit 0 the lowest
  // of byte 0), its first and last bits flipped and the inner ones as
  // pattern gives them.
  bool refusesBurst(size_t first, unsigned bits, uint32_t pattern) {
    uint64_t flips = (uint64_t{1} | uint64_t{1} << (bits - 1) | uint64_t{pattern} << 1) &
                     ((uint64_t{1} << bits) - 1);
    auto apply = [&](unsigned char *p) {
      for (unsigned b = 0; b < bits; ++b)
        if (flips >> b & 1) p[(first + b) / 8] ^= static_cast<unsigned char>(1u << ((first + b) % 8));
    };
    apply(copy_.data());
    bool ok = !wholeCheckPasses(copy_.data(), copy_.size(), raw_) &&
              refusedInTime(served_, lookUpAll(copy_.data(), copy_.size(), raw_));
    apply(copy_.data());
    return ok;
  }

 private:
  std::string good_;
  bool raw_;
  std::vector<unsigned char> copy_;
  unsigned char *place_ = nullptr;
  Served served_;
};

TEST_F(CompiledDamage, EverySingleByteChangeIsRefused) {
  for (const char *name : kCatalogs) {
    for (bool raw : {false, true}) {
      SCOPED_TRACE(std::string(name) + (raw ? " raw" : " normal"));
      Target target(compileBytes(pathOf(name), raw), raw);
      uint64_t missed = 0;
      for (size_t i = 0; i < target.size(); ++i) {
        for (unsigned v = 0; v < 256; ++v) {
          if (v == target.at(i) || target.refuses(i, static_cast<unsigned char>(v))) continue;
          if (++missed <= 5) ADD_FAILURE() << "byte " << i << " set to " << v << " is not refused";
        }
      }
      EXPECT_EQ(0u, missed);
    }
  }
}

TEST_F(CompiledDamage, EveryBurstOfUpTo32BitsIsRefused) {
  uint32_t pattern = 0x9E3779B9;
  for (const char *name : kCatalogs) {
    for (bool raw : {false, true}) {
      SCOPED_TRACE(std::string(name) + (raw ? " raw" : " normal"));
      Target target(compileBytes(pathOf(name), raw), raw);
      uint64_t missed = 0;
      for (size_t first = 0; first < 8 * target.size(); ++first) {
        for (unsigned bits = 2; bits <= 32 && first + bits <= 8 * target.size(); ++bits) {
          pattern = pattern * 1664525 + 1013904223;  // a different inner pattern each time
          if (target.refusesBurst(first, bits, pattern)) continue;
          if (++missed <= 5) ADD_FAILURE() << bits << " bits from bit " << first << " not refused";
        }
      }
      EXPECT_EQ(0u, missed);
    }
  }
}

// The same damage through files and the public calls: one changed value
// at every offset, and every truncation. The load refuses, or its lookups
// serve nothing that differs and refuse some message; the check and
// GTCompileMessages refuse.
TEST_F(CompiledDamage, FilesWithDamageOrCutShortAreRefused) {
  for (const char *name : kCatalogs) {
    for (bool raw : {false, true}) {
      SCOPED_TRACE(std::string(name) + (raw ? " raw" : " normal"));
      const std::string good = compileBytes(pathOf(name), raw);
      Target target(good, raw);
      std::vector<std::string> damaged;
      for (size_t i = 0; i < good.size(); ++i) {
        damaged.push_back(good);
        damaged.back()[i] ^= 0x5A;
      }
      for (size_t n = 0; n < good.size(); ++n) damaged.push_back(good.substr(0, n));
      for (size_t k = 0; k < damaged.size(); ++k) {
        SCOPED_TRACE(k < good.size() ? "byte " + std::to_string(k)
                                     : "cut to " + std::to_string(k - good.size()));
        TempFile f(damaged[k], ".gcat");
        GTCheckReport report;
        ASSERT_NE(GT_SUCCESS, GTCheckMessageFile(f.path(), raw, &report));
        size_t size = 0;
        ASSERT_NE(GT_SUCCESS, GTCompileMessages(f.path(), raw, nullptr, &size));
        MessageTable *t = nullptr;
        int32_t rc = raw ? GTLoadRawMessages(f.path(), &t) : GTLoadMessages(f.path(), &t);
        if (rc != GT_SUCCESS) {
          ASSERT_EQ(GT_ERR_BAD_MSG_FILE, rc);
          continue;
        }
        Served served(uint64_t{t->msgCount} + 1, "-");
        for (uint32_t n = 1; n <= t->msgCount; ++n) {
          char *m = nullptr;
          int32_t got = GTGetMessage(t, n, &m);
          served[n] = servedText(got, m);
        }
        ASSERT_TRUE(refusedInTime(target.served(), served));
        ASSERT_EQ(GT_SUCCESS, GTFreeMessages(t));
      }
    }
  }
}

}  // namespace
