// Message files: the input becomes a file that goes through the normal
// and the raw load, the catalog check and the version probe.
//
// Input: four control bytes, then the file.
//   byte 0, bits 0-1: how the file changes between the two reads of the
//                     normal load (0 not at all, 1 byte replaced,
//                     2 byte inserted, 3 byte removed)
//           bits 2-3: a fault in one more load (0 none, 1 read k fails,
//                     2 allocation k fails, 3 allocation k and every
//                     later one fail), k being 1 + bits 4-6
//           bit 7:    one more normal load that hands the parser pieces of
//                     one read (300 bytes) instead of the passes' own
//   bytes 1-2:        where (modulo the file's length)
//   byte 3:           the byte replaced or inserted
//
// What must hold: the two loads and the check agree on the result; a
// loaded table is consistent (every message measurable and inside the
// table, numbers 0 and msgCount + 1 refused, the product strings and the
// language set); the probe returns the loaded table's version; failures
// leave the caller's pointer null or untouched; a load in small pieces
// gives the same result and the same table; a file that changes
// between the reads loads or fails, never writes outside its table; a
// load with a failing read or allocation gives that failure or its
// unfailed result; and no block of the library's memory tag outlives the
// input.
#include <unistd.h>

#include <cstring>
#include <vector>

#include "catalog/xliff_read.h"
#include "fuzz_support.h"
#include "zed_testctl.h"

using namespace fuzz;

// A catalog whose largest message number is 2147483647 asks for a block of
// 16 GiB of slots, which costs nothing but address space in a plain build
// but 2 GiB of shadow memory under AddressSanitizer. Blocks above 1 GiB
// are therefore refused here, so such loads take their documented
// GT_ERR_NO_MEMORY path instead.
extern "C" const char *__asan_default_options() {
  return "allocator_may_return_null=1:max_allocation_size_mb=1024";
}

namespace {

MessageTable *const kUntouched = reinterpret_cast<MessageTable *>(0x5a5a5a5a);
constexpr uint32_t kScanNumbers = 4096;  // every number up to this is fetched
constexpr size_t kMaxLiterals = 256;    // numbers read from the input's digit runs

std::string filePath() {
  const char *dir = getenv("TMPDIR");
  return std::string(dir != nullptr && *dir != 0 ? dir : "/tmp") + "/glot_fuzz_catalog_" +
         std::to_string(getpid()) + ".xlf";
}

const std::string &path() {
  static const std::string p = filePath();
  return p;
}

void writeFile(const std::string &bytes) {
  FILE *f = fopen(path().c_str(), "wb");
  FUZZ_CHECK(f != nullptr);
  FUZZ_CHECK(fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size());
  FUZZ_CHECK(fclose(f) == 0);
}

// Numbers worth fetching: 1..kScanNumbers, the table's last, and every
// decimal run of the file (message numbers are written there).
std::vector<uint32_t> numbersToFetch(const std::string &file, uint32_t msgCount) {
  std::vector<uint32_t> nums;
  for (uint32_t n = 1; n <= msgCount && n <= kScanNumbers; ++n) nums.push_back(n);
  if (msgCount > kScanNumbers) nums.push_back(msgCount);
  uint64_t v = 0;
  bool inRun = false;
  for (size_t i = 0; i <= file.size() && nums.size() < kScanNumbers + kMaxLiterals; ++i) {
    char c = i < file.size() ? file[i] : 0;
    if (c >= '0' && c <= '9') {
      v = v * 10 + static_cast<uint64_t>(c - '0');
      if (v > UINT32_MAX) v = UINT32_MAX;
      inRun = true;
    } else if (inRun) {
      if (v > kScanNumbers && v <= msgCount) nums.push_back(static_cast<uint32_t>(v));
      v = 0;
      inRun = false;
    }
  }
  return nums;
}

// A message is fetched, measured and copied; the copy must equal it.
size_t checkMessage(const char *m) {
  size_t n = GTMsgLen(m);
  std::vector<char> copy(n + 2, 'x');
  GTMsgCpy(m, copy.data());
  FUZZ_CHECK(memcmp(copy.data(), m, n) == 0);
  FUZZ_CHECK(copy[n] == 0 && copy[n + 1] == 0);
  return n;
}

void checkTable(MessageTable *t, const std::vector<uint32_t> &nums) {
  FUZZ_CHECK(t != nullptr && t != kUntouched);
  FUZZ_CHECK(t->productName != nullptr && t->productName[0] != 0);
  FUZZ_CHECK(t->productVersion != nullptr && t->productVersion[0] != 0);
  FUZZ_CHECK(strlen(t->language) == 2 && t->language[3] == 0);
  size_t c = strnlen(t->country, sizeof t->country);
  FUZZ_CHECK((c == 0 || c == 2) && t->country[3] == 0);
  char *m = reinterpret_cast<char *>(1);  // must be cleared
  FUZZ_CHECK(GTGetMessage(t, 0, &m) == GT_ERR_MSG_NOT_FOUND && m == nullptr);
  m = reinterpret_cast<char *>(1);
  FUZZ_CHECK(GTGetMessage(t, t->msgCount + 1u, &m) == GT_ERR_MSG_NOT_FOUND && m == nullptr);
  for (uint32_t n : nums) {
    FUZZ_CHECK(GTGetMessage(t, n, &m) == GT_SUCCESS);
    if (m != nullptr) checkMessage(m);
  }
}

// Same structure, numbers and product data: the raw load differs only in
// the placeholders' text.
void checkSameShape(MessageTable *a, MessageTable *b, const std::vector<uint32_t> &nums) {
  FUZZ_CHECK(a->msgCount == b->msgCount);
  FUZZ_CHECK(strcmp(a->productName, b->productName) == 0);
  FUZZ_CHECK(strcmp(a->productVersion, b->productVersion) == 0);
  FUZZ_CHECK(memcmp(a->language, b->language, 4) == 0);
  FUZZ_CHECK(memcmp(a->country, b->country, 4) == 0);
  for (uint32_t n : nums) {
    char *ma = nullptr, *mb = nullptr;
    FUZZ_CHECK(GTGetMessage(a, n, &ma) == GT_SUCCESS && GTGetMessage(b, n, &mb) == GT_SUCCESS);
    FUZZ_CHECK((ma == nullptr) == (mb == nullptr));
  }
}

void checkFailedLoad(int32_t rc, MessageTable *t) {
  FUZZ_CHECK(rc != GT_SUCCESS);
  FUZZ_CHECK(t == nullptr || t == kUntouched);
  FUZZ_CHECK(GTFreeMessages(kUntouched) == GT_ERR_TABLE_NOT_FOUND);
}

void freeTable(MessageTable *t) {
  FUZZ_CHECK(GTFreeMessages(t) == GT_SUCCESS);
  FUZZ_CHECK(GTFreeMessages(t) == GT_ERR_TABLE_NOT_FOUND);
}

void checkReport(const GTCheckReport &r, int32_t rc, int32_t want) {
  FUZZ_CHECK(rc == r.code);
  FUZZ_CHECK(rc == want || rc == GT_ERR_NO_MEMORY || want == GT_ERR_NO_MEMORY);
  FUZZ_CHECK(strnlen(r.reason, sizeof r.reason) < sizeof r.reason);
  if (rc == GT_SUCCESS) FUZZ_CHECK(r.reason[0] == 0);
}

// The check that hands over the problems before the fatal one gives the
// plain check's report; each problem is a repeated message number, in
// file order, other than the report's own problem, and a check that
// passes hands over none.
void checkProblems(const GTCheckReport &plain, bool raw) {
  struct Seen {
    std::vector<GTCheckReport> problems;
  } seen;
  GTCheckReport r;
  int32_t rc = GTCheckMessageFileProblems(
      path().c_str(), raw, &r, nullptr,
      [](void *c, const GTCheckReport *p) { static_cast<Seen *>(c)->problems.push_back(*p); },
      &seen);
  if (rc == GT_ERR_NO_MEMORY || plain.code == GT_ERR_NO_MEMORY) return;
  FUZZ_CHECK(rc == plain.code && memcmp(&r, &plain, sizeof r) == 0);
  if (rc == GT_SUCCESS) FUZZ_CHECK(seen.problems.empty());
  for (size_t i = 0; i < seen.problems.size(); ++i) {
    const GTCheckReport &p = seen.problems[i];
    FUZZ_CHECK(p.code == GT_ERR_BAD_MSG_FILE && p.line > 0 && p.column > 0 && p.msgNumber > 0);
    FUZZ_CHECK(strnlen(p.reason, sizeof p.reason) < sizeof p.reason);
    FUZZ_CHECK(!(p.line == r.line && p.column == r.column && p.msgNumber == r.msgNumber));
    if (i > 0) {
      const GTCheckReport &q = seen.problems[i - 1];
      FUZZ_CHECK(q.line < p.line || (q.line == p.line && q.column < p.column));
    }
  }
}

// The probe finds the version of the one "file" element of a loadable
// file; of any other file it returns a short version or none.
void checkProbe(const MessageTable *loaded) {
  char *version = new char[GT_MSG_VERSION_MAX];
  memset(version, 'v', GT_MSG_VERSION_MAX);
  int32_t rc = GTGetMsgFileVer(path().c_str(), version);
  size_t n = strnlen(version, GT_MSG_VERSION_MAX);
  FUZZ_CHECK(n < GT_MSG_VERSION_MAX);
  if (rc == GT_SUCCESS) FUZZ_CHECK(n > 0);
  if (rc != GT_SUCCESS && rc != GT_ERR_BAD_MSG_FILE) FUZZ_CHECK(n == 0);
  if (loaded != nullptr) {
    bool fits = strlen(loaded->productVersion) < GT_MSG_VERSION_MAX;
    FUZZ_CHECK(rc == (fits ? GT_SUCCESS : GT_ERR_BAD_MSG_FILE));
    if (fits) FUZZ_CHECK(strcmp(version, loaded->productVersion) == 0);
  }
  delete[] version;
}

// The same load in pieces of one read: the same result, message for
// message.
void checkSmallPieces(int32_t rcNormal, MessageTable *normal, const std::vector<uint32_t> &nums) {
  Feed saved = passFeed;
  passFeed.first = passFeed.piece = kXliffChunk;
  MessageTable *t = kUntouched;
  int32_t rc = GTLoadMessages(path().c_str(), &t);
  passFeed = saved;
  if (rc == GT_ERR_NO_MEMORY || rcNormal == GT_ERR_NO_MEMORY) {
    if (rc == GT_SUCCESS) freeTable(t);
    return;
  }
  FUZZ_CHECK(rc == rcNormal);
  if (rc != GT_SUCCESS) return;
  FUZZ_CHECK(t->msgCount == normal->msgCount);
  for (uint32_t n : nums) {
    char *a = nullptr, *b = nullptr;
    FUZZ_CHECK(GTGetMessage(t, n, &a) == GT_SUCCESS && GTGetMessage(normal, n, &b) == GT_SUCCESS);
    FUZZ_CHECK((a == nullptr) == (b == nullptr));
    if (a != nullptr) FUZZ_CHECK(GTMsgLen(a) == GTMsgLen(b) && memcmp(a, b, GTMsgLen(a)) == 0);
  }
  freeTable(t);
}

// ------------------------------------------------ a file that changes

struct Change {
  int kind;  // 0 none, 1 replace, 2 insert, 3 remove
  size_t at;
  char byte;
};

std::string changed(const std::string &file, const Change &c) {
  std::string s = file;
  if (s.empty()) return c.kind == 2 ? std::string(1, c.byte) : s;
  size_t at = c.at % s.size();
  if (c.kind == 1) s[at] = c.byte;
  if (c.kind == 2) s.insert(at, 1, c.byte);
  if (c.kind == 3) s.erase(at, 1);
  return s;
}

// Serves `second` to every read from the second time position 0 is read.
struct SecondRead {
  std::string second;
  int startsSeen = 0;
};

void serveSecond(void *context, uint64_t position, unsigned char *buffer, uint64_t capacity,
                 uint64_t *count) {
  SecondRead *s = static_cast<SecondRead *>(context);
  if (position == 0) ++s->startsSeen;
  if (s->startsSeen < 2) return;
  uint64_t left = position < s->second.size() ? s->second.size() - position : 0;
  *count = left < capacity ? left : capacity;
  memcpy(buffer, s->second.data() + position, static_cast<size_t>(*count));
}

void loadChanging(const std::string &file, const Change &c, int32_t unchangedRc) {
  SecondRead hook{changed(file, c)};
  ZEDTest_SetReadHook(serveSecond, &hook);
  MessageTable *t = kUntouched;
  int32_t rc = GTLoadMessages(path().c_str(), &t);
  ZEDTest_Reset();
  if (hook.second == file) FUZZ_CHECK(rc == unchangedRc || rc == GT_ERR_NO_MEMORY);
  if (rc != GT_SUCCESS) {
    checkFailedLoad(rc, t);
    return;
  }
  checkTable(t, numbersToFetch(hook.second, t->msgCount));
  freeTable(t);
}

// ------------------------------------------------- a read or allocation fault

void loadWithFault(int fault, uint64_t k, int32_t unfailedRc) {
  if (fault == 1)
    ZEDTest_Fail(ZEDTEST_FILE_READ, k, ZED_ERR_IO, 0);
  else
    ZEDTest_Fail(ZEDTEST_MALLOC, k, 0, fault == 3);
  MessageTable *t = kUntouched;
  int32_t rc = GTLoadMessages(path().c_str(), &t);
  bool hit = ZEDTest_Calls(fault == 1 ? ZEDTEST_FILE_READ : ZEDTEST_MALLOC) >= k;
  ZEDTest_Reset();
  int32_t failure = fault == 1 ? ZED_ERR_IO : GT_ERR_NO_MEMORY;
  FUZZ_CHECK(rc == unfailedRc || (hit && rc == failure));
  if (rc != GT_SUCCESS) {
    checkFailedLoad(rc, t);
    return;
  }
  freeTable(t);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  startLibrary();
  Input in(data, size);
  const uint8_t control = in.byte();
  Change change{control & 3, 0, 0};
  const int fault = (control >> 2) & 3;
  const uint64_t faultAt = 1 + ((control >> 4) & 7);
  change.at = in.word();
  change.byte = static_cast<char>(in.byte());
  const std::string file = in.rest();
  writeFile(file);
  const int64_t blocks = ZEDTest_LiveBlocks(nullptr);

  MessageTable *normal = kUntouched, *raw = kUntouched;
  int32_t rcNormal = GTLoadMessages(path().c_str(), &normal);
  int32_t rcRaw = GTLoadRawMessages(path().c_str(), &raw);
  if (rcNormal != GT_ERR_NO_MEMORY && rcRaw != GT_ERR_NO_MEMORY) FUZZ_CHECK(rcNormal == rcRaw);

  GTCheckReport report;
  checkReport(report, GTCheckMessageFile(path().c_str(), false, &report), rcNormal);
  checkReport(report, GTCheckMessageFile(path().c_str(), true, &report), rcRaw);
  checkProblems(report, true);

  std::vector<uint32_t> nums;
  if (rcNormal == GT_SUCCESS) {
    nums = numbersToFetch(file, normal->msgCount);
    checkTable(normal, nums);
  } else {
    checkFailedLoad(rcNormal, normal);
  }
  if (rcRaw == GT_SUCCESS) {
    checkTable(raw, numbersToFetch(file, raw->msgCount));
    if (rcNormal == GT_SUCCESS) checkSameShape(normal, raw, nums);
  } else {
    checkFailedLoad(rcRaw, raw);
  }
  checkProbe(rcNormal == GT_SUCCESS ? normal : nullptr);
  if (control & 0x80) checkSmallPieces(rcNormal, normal, nums);
  if (rcNormal == GT_SUCCESS) freeTable(normal);
  if (rcRaw == GT_SUCCESS) freeTable(raw);

  if (change.kind != 0) loadChanging(file, change, rcNormal);
  if (fault != 0) loadWithFault(fault, faultAt, rcNormal);
  FUZZ_CHECK(ZEDTest_LiveBlocks(nullptr) == blocks);
  return 0;
}
