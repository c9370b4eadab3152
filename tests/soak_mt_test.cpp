// A bounded soak: sixteen threads at once doing what programs do with the
// library, round after round: taking and giving back references, loading
// catalogs of their own and a shared one, fetching from their tables and
// from a table that all threads share, probing versions, formatting with
// the shared and with private form tables, registering encoders,
// converting, running the string and iteration functions, and freeing.
// Every round's outputs must equal those of the same work done on one
// thread before the soak. A watchdog ends the process if the soak does not
// finish in time, so a deadlock fails the test instead of hanging it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/glot_internal.h"
#include "catalog/msgtable.h"
#include "test_support.h"

using namespace gtest_support;

namespace {

constexpr int kThreads = 16;
constexpr int kRounds = 200;
constexpr int kOwnMessages = 40;
constexpr auto kDeadline = std::chrono::minutes(4);

const GTEncodeFn kEncoders[] = {nullptr, GTEncodeXMLText, GTEncodeXMLAttr, GTEncodeJSON};
constexpr int kEncoderCount = 4;

const char kSjis[] = "\x63\x61\x74\x94\x4C\x82\x6E\x82\x6A";

// Ends the process when the soak overruns its deadline.
class Watchdog {
 public:
  explicit Watchdog(std::chrono::steady_clock::duration limit)
      : thread_([this, limit] {
          std::unique_lock<std::mutex> lock(m_);
          if (!cv_.wait_for(lock, limit, [this] { return done_; })) {
            fprintf(stderr, "soak: not finished after its deadline: deadlock or livelock\n");
            std::abort();
          }
        }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(m_);
      done_ = true;
    }
    cv_.notify_one();
    thread_.join();
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool done_ = false;
  std::thread thread_;
};

std::string ownCatalog(int thread) {
  std::string units;
  for (int i = 1; i <= kOwnMessages; ++i)
    units += "<trans-unit ts=\"" + std::to_string(i) + "\"><source>thread " +
             std::to_string(thread) + " message " + std::to_string(i) +
             " <x ts=\"%d\" id=\"1\"/> \\t<x ts=\"%s\" id=\"2\"/></source></trans-unit>\n";
  return "<?xml version=\"1.0\"?>\n<xliff version=\"1.2\"><file source-language=\"de-AT\" "
         "product-name=\"soak\" product-version=\"" +
         std::to_string(thread) + ".0\"><header/><body>\n" + units + "</body></file></xliff>\n";
}

// What every thread shares: the catalog files, a table loaded once, and
// the outputs that depend on which encoder another thread registered.
struct Shared {
  std::vector<std::unique_ptr<TempFile>> own;  // one per thread
  std::string sharedPath = dataPath("ok_basic.xlf");
  MessageTable *sharedTable = nullptr;
  std::string encodedBy[kEncoderCount];  // "%N[1]%s[2]%O[3]" per encoder
};

// One round's outputs, one line each. A call whose result the round needs
// for its next steps (a table, a form-table copy) and that failed leaves a
// line starting with kMissing, and the round goes on without it.
using Transcript = std::vector<std::string>;
const std::string kMissing = "missing: ";

// The first kMissing line of a transcript, or "".
std::string firstMissing(const Transcript &t) {
  for (const std::string &line : t)
    if (line.compare(0, kMissing.size(), kMissing) == 0) return line;
  return "";
}

std::string utf8(const std::vector<GTUChar> &out, size_t n) {
  return Utf8(std::u16string(out.begin(), out.begin() + static_cast<ptrdiff_t>(n)));
}

std::string encodedText(formTable *table) {
  std::vector<GTUChar> out(64);
  size_t length = out.size();
  int32_t rc = GTFormatStringWithPassThru(nullptr, false, table, nullptr, &length, out.data(),
                                          "%N[1]%s[2]%O[3]", "<a & \"b\">");
  return rc == GT_SUCCESS ? utf8(out, length) : "error " + std::to_string(rc);
}

int encoderIndex(GTEncodeFn e) {
  for (int i = 0; i < kEncoderCount; ++i)
    if (kEncoders[i] == e) return i;
  return -1;
}

void fetchAll(MessageTable *t, uint32_t last, Transcript *out) {
  for (uint32_t n = 0; n <= last + 1; ++n) {
    char *m = nullptr;
    int32_t rc = GTGetMessage(t, n, &m);
    out->push_back(std::to_string(n) + ": " + std::to_string(rc) + " " +
                   (m != nullptr ? std::string(m, GTMsgLen(m)) : "<null>"));
  }
}

void catalogs(Shared &s, int thread, Transcript *out) {
  const char *own = s.own[static_cast<size_t>(thread)]->path();
  MessageTable *normal = nullptr, *raw = nullptr, *mine = nullptr;
  out->push_back("load " + std::to_string(GTLoadMessages(own, &normal)));
  out->push_back("raw " + std::to_string(GTLoadRawMessages(own, &raw)));
  out->push_back("shared " + std::to_string(GTLoadMessages(s.sharedPath.c_str(), &mine)));
  fetchAll(normal, kOwnMessages, out);
  fetchAll(raw, kOwnMessages, out);
  fetchAll(mine, 7, out);
  fetchAll(s.sharedTable, 7, out);
  char version[GT_MSG_VERSION_MAX];
  out->push_back("version " + std::to_string(GTGetMsgFileVer(own, version)) + " " + version);
  if (normal != nullptr)
    out->push_back(std::string(normal->language) + "/" + normal->country);
  else
    out->push_back(kMissing + "the thread's catalog did not load");

  // Format the loaded messages with arguments.
  char *m = nullptr;
  GTGetMessage(normal, static_cast<uint32_t>(thread % kOwnMessages + 1), &m);
  std::vector<GTUChar> buf(128);
  size_t length = buf.size();
  int32_t rc = GTFormatString(nullptr, false, &length, buf.data(), m, thread, "arg");
  out->push_back("formatted " + std::to_string(rc) + " " + utf8(buf, length));
  GTGetMessage(s.sharedTable, 2, &m);
  length = buf.size();
  rc = GTFormatString(nullptr, true, &length, buf.data(), m, "from", "to");
  out->push_back("formatted " + std::to_string(rc) + " " + utf8(buf, length));

  for (MessageTable *t : {normal, raw, mine})
    out->push_back("free " + std::to_string(GTFreeMessages(t)) + " " +
                   std::to_string(GTFreeMessages(t)));
}

void formatting(Shared &s, int thread, int round, Transcript *out) {
  std::vector<GTUChar> buf(256);
  size_t length = buf.size();
  int32_t rc = GTFormatString(nullptr, (thread & 1) != 0, &length, buf.data(),
                              "%d[1] %-6x[2]|%08.3f[3] %DT[4] %DND[5] %E[6] %U[7] %c[8]%!u[9]",
                              -thread, 0xBEEFu + static_cast<unsigned>(thread), 2.5 * thread,
                              "2006-03-15'T10:20:30Z", W(u"/hq/dept/admin"), "disk full",
                              W(u"\u263A wide"), 'q', 1ull << 40);
  out->push_back(std::to_string(rc) + " " + utf8(buf, length));

  // A buffer that is too small reports the whole length.
  length = 4;
  rc = GTFormatString(nullptr, false, &length, buf.data(), "%s[1] and more", "text");
  out->push_back("small " + std::to_string(rc) + " " + std::to_string(length));

  // A private copy with an encoder of its own, and the vector entry point.
  formTable *copy = nullptr;
  out->push_back("copy " + std::to_string(GTGetBuiltInFormTable(GT_FORMTABLE_COPY, &copy)));
  if (copy == nullptr) {
    out->push_back(kMissing + "no copy of the form table");
    return;
  }
  // The copy starts with the encoder registered at that moment, which any
  // thread may have set: its output must be that encoder's.
  int copied = encoderIndex(copy->encoder);
  out->push_back(copied >= 0 && encodedText(copy) == s.encodedBy[copied] ? "copy encoded"
                                                                         : "copy " + encodedText(copy));
  copy->encoder = kEncoders[thread % kEncoderCount];
  out->push_back(encodedText(copy));
  int value = 7 * thread;
  void *args[] = {&value, const_cast<char *>("vec"), nullptr};
  length = buf.size();
  rc = GTvpFormatStringWithPassThru(nullptr, false, copy, nullptr, &length, buf.data(),
                                    "%5d[1]/%s[2]", args);
  out->push_back("vp " + std::to_string(rc) + " " + utf8(buf, length));
  out->push_back("freed " + std::to_string(GTFreeFormTable(copy)));

  // The shared table's encoder changes under the other threads' feet:
  // any registered encoder's output is right.
  out->push_back("register " +
                 std::to_string(GTRegisterEncoder(kEncoders[(thread * 3 + round) % kEncoderCount])));
  formTable *shared = nullptr;
  GTGetBuiltInFormTable(0, &shared);
  std::string text = encodedText(shared);
  bool known = false;
  for (const std::string &e : s.encodedBy) known |= text == e;
  out->push_back(known ? "shared encoded" : "shared " + text);

  size_t count = 0;
  out->push_back("describe " + std::to_string(GTDescribeFormat("%s[2]%*d[1]", nullptr, nullptr,
                                                               &count)) +
                 " " + std::to_string(count));
}

void conversions(int thread, Transcript *out) {
  GTUChar units[32];
  size_t length = 32;
  int32_t rc = GTMultiByteToUCS2("shift_jis", 0, 0, kSjis, &length, units);
  out->push_back("sjis " + std::to_string(rc) + " " + Utf8(std::u16string(units, units + length)));
  for (const char *cp : {"EUC-JP", "GB18030", "UTF-8", "cp932", "ISO-2022-JP"}) {
    char bytes[64];
    size_t n = sizeof bytes;
    rc = GTUCS2ToMultiByte(cp, 0, 0, units, &n, bytes);
    char back[64];
    size_t m = sizeof back;
    int32_t rc2 = GTMultiByteToUTF8(cp, 0, 0, bytes, &m, back);
    out->push_back(std::string(cp) + " " + std::to_string(rc) + " " + std::to_string(n) + " " +
                   std::to_string(rc2) + " " + std::string(back, m));
  }
  char sjisBack[32];
  size_t n = sizeof sjisBack;
  rc = GTUTF8ToMultiByte("MS932", 0, 0, "cat\xE7\x8C\xAB", &n, sjisBack);
  out->push_back("ms932 " + std::to_string(rc) + " " + std::to_string(n));

  out->push_back("cmp " + std::to_string(GTMultiByteStrcmp("shift_jis", kSjis, "UTF-8",
                                                           "cat\xE7\x8C\xAB\xEF\xBC\xAF\xEF\xBC\xAB")));
  out->push_back("icmp " + std::to_string(GTMultiByteStricmp("ISO-8859-1", "abc", "UTF-8", "ABC")));
  out->push_back("clen " + std::to_string(GTMultiByteStrclen("shift_jis", kSjis)));
  char buf[32];
  const char *r = GTMultiByteStrrchr("shift_jis", kSjis, "shift_jis", 0x826E, buf);
  out->push_back(std::string("rchr ") + (r != nullptr ? r : "<null>"));
  const char *at = GTMultiByteStrstr("shift_jis", kSjis, "shift_jis", "\x82\x6A");
  out->push_back("strstr " + std::to_string(at != nullptr ? at - kSjis : -1));
  size_t upperLen = 0;
  std::string word = "stra\xC3\x9F" "e " + std::to_string(thread);
  char upper[32];
  out->push_back("upr " + std::to_string(GTMultiByteStrupr("UTF-8", "mixed Case", &upperLen, upper)) +
                 " " + upper);
  char copy[32];
  r = GTMultiByteStrncpy(copy, "UTF-8", word.c_str(), 5);
  out->push_back(std::string("ncpy ") + (r != nullptr ? r : "<null>"));

  // Walk a text character by character.
  char text[sizeof kSjis];
  memcpy(text, kSjis, sizeof kSjis);
  std::string walk;
  for (int32_t c = GTFirstChar("shift_jis", text); c != 0; c = GTNextChar("shift_jis", text))
    walk += std::to_string(c) + ",";
  out->push_back("walk " + walk);
  out->push_back("char " + std::to_string(GTMBCharToUChar("shift_jis", 0x944C)) + " " +
                 std::to_string(GTUCharToMBChar("EUC-JP", 0x732B)));
}

Transcript doRound(Shared &s, int thread, int r) {
  Transcript out;
  out.push_back("init " + std::to_string(GTInit()));
  catalogs(s, thread, &out);
  formatting(s, thread, r, &out);
  conversions(thread, &out);
  out.push_back("clean " + std::to_string(GTClean()));
  return out;
}

// The first line where a and b differ, or "".
std::string firstDifference(const Transcript &want, const Transcript &got) {
  for (size_t i = 0; i < want.size() || i < got.size(); ++i) {
    std::string w = i < want.size() ? want[i] : "<none>";
    std::string g = i < got.size() ? got[i] : "<none>";
    if (w != g) return "line " + std::to_string(i) + ": want \"" + w + "\", got \"" + g + "\"";
  }
  return "";
}

TEST(Soak, ThreadsDoEverythingAtOnce) {
  const int64_t blocks = liveBlocks();
  ASSERT_EQ(GT_SUCCESS, GTInit());
  {
    Shared s;
    for (int t = 0; t < kThreads; ++t) s.own.push_back(std::make_unique<TempFile>(ownCatalog(t)));
    ASSERT_EQ(GT_SUCCESS, GTLoadMessages(s.sharedPath.c_str(), &s.sharedTable));
    for (int e = 0; e < kEncoderCount; ++e) {
      ASSERT_EQ(GT_SUCCESS, GTRegisterEncoder(kEncoders[e]));
      formTable *shared = nullptr;
      ASSERT_EQ(GT_SUCCESS, GTGetBuiltInFormTable(0, &shared));
      s.encodedBy[e] = encodedText(shared);
    }

    // The single-threaded result of each thread's work; rounds differ
    // only in the encoders they choose, which the outputs do not show.
    std::vector<Transcript> want;
    for (int t = 0; t < kThreads; ++t) {
      want.push_back(doRound(s, t, 0));
      ASSERT_EQ("", firstMissing(want.back()))
          << "set-up: the single-threaded round of thread " << t << " failed";
    }

    std::atomic<int> mismatches{0};
    std::mutex firstMutex;
    std::string first;
    {
      Watchdog watchdog(kDeadline);
      std::atomic<int> ready{0};
      std::vector<std::thread> threads;
      for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
          ++ready;
          while (ready.load() < kThreads) std::this_thread::yield();  // start together
          for (int r = 0; r < kRounds; ++r) {
            std::string diff = firstDifference(want[static_cast<size_t>(t)], doRound(s, t, r));
            if (diff.empty()) continue;
            if (mismatches++ == 0) {
              std::lock_guard<std::mutex> lock(firstMutex);
              first = "thread " + std::to_string(t) + " round " + std::to_string(r) + ", " + diff;
            }
          }
        });
      }
      for (std::thread &t : threads) t.join();
    }
    EXPECT_EQ(0, mismatches.load()) << first;
    EXPECT_EQ(1, msgTableList->TableCount());
    EXPECT_EQ(GT_SUCCESS, GTFreeMessages(s.sharedTable));
    EXPECT_EQ(GT_SUCCESS, GTRegisterEncoder(nullptr));
    printf("[ soak ] %d threads x %d rounds\n", kThreads, kRounds);
  }
  GTClean();
  EXPECT_EQ(blocks, liveBlocks());
}

}  // namespace
