// The per-language cache of compiled plural rules.
//
// Names live in an open-addressing table of kNameSlots atomic pointers
// that only ever fills up between start and stop: an entry is complete
// before its slot is stored (release) and never changes after, so a
// lookup reads slots (acquire) without a lock. A first use reads and
// compiles the rules from ICU without the lock, then under pluralLock
// looks again and shares the rule set of the same set of ICU's data, or
// lists a new one, and stores the entry. ICU has a few dozen sets of rules
// for hundreds of languages.
#include "plural/cache.h"

#include <cstring>
#include <new>

#include "core/glot_internal.h"
#include "plural/language.h"

namespace {

constexpr size_t kNameSlots = 2 * kMaxPluralNames;  // at most half full

// A name's key (see keyOf) in two words, compared at once.
struct NameKey {
  uint64_t words[2];
  bool operator==(const NameKey &o) const {
    return words[0] == o.words[0] && words[1] == o.words[1];
  }
};

struct NameEntry {
  NameKey key;
  const PluralRuleSet *rules;
};

std::atomic<const NameEntry *> nameSlots[kNameSlots];
// The rest under pluralLock, and freed without it by pluralCacheClear.
ZED_SpinLock pluralLock = 0;
size_t nameCount = 0;
size_t ruleSetCount = 0;
PluralRuleSet *ruleSets = nullptr;

// Keys are of two kinds, told apart by the last byte: a name of up to
// kMaxRawName bytes is its own key, so a known name is found without being
// read again; a longer one ("de_AT.UTF-8@euro") is keyed by its locale ID.
constexpr size_t kMaxRawName = sizeof(NameKey) - 2;
constexpr char kRawKey = 0x10;

// The key of a text of at most 14 bytes and a type, of the given kind:
// the text's bytes, little-endian, and in the last byte the kind and type.
NameKey keyOf(const char *text, size_t length, int32_t type, char kind) {
  NameKey key = {{0, static_cast<uint64_t>(kind | (type + 1)) << 56}};
  for (size_t n = 0; n < length; ++n)
    key.words[n / 8] |= static_cast<uint64_t>(static_cast<unsigned char>(text[n])) << (8 * (n % 8));
  return key;
}

// The raw key of a name of up to kMaxRawName bytes; false for a longer one.
bool rawKeyOf(const char *name, int32_t type, NameKey *key) {
  size_t n = 0;
  while (name[n] != 0)
    if (++n > kMaxRawName) return false;
  *key = keyOf(name, n, type, kRawKey);
  return true;
}

NameKey idKeyOf(const char id[kLocaleIdSize], int32_t type) {
  return keyOf(id, strnlen(id, kLocaleIdSize), type, 0);
}

size_t slotOf(NameKey key) {
  uint64_t h = key.words[0] * 0x9E3779B97F4A7C15ull ^ key.words[1] * 0xC2B2AE3D27D4EB4Full;
  h ^= h >> 31;
  return static_cast<size_t>(h) & (kNameSlots - 1);
}

// The entry of a key, or the empty slot where it would go.
const NameEntry *probe(NameKey key, size_t *slot) {
  for (size_t i = slotOf(key);; i = (i + 1) & (kNameSlots - 1)) {
    const NameEntry *e = nameSlots[i].load(std::memory_order_acquire);
    if (e == nullptr || e->key == key) {
      *slot = i;
      return e;
    }
  }
}

// A new rule set: the program, its categories and the table of small
// integers; null when it cannot be allocated.
PluralRuleSet *newRuleSet(const PluralProgram &program, const char *setName, int32_t type) {
  void *block = ZED_malloc(glbResHandle, sizeof(PluralRuleSet));
  if (block == nullptr) return nullptr;
  PluralRuleSet *set = new (block) PluralRuleSet;
  memcpy(&set->program, &program, sizeof program);
  memcpy(set->setName, setName, kMaxSetName);
  set->type = type;
  set->categories = pluralCategoriesOf(program);
  uint64_t period, threshold;
  integerPeriod(program, &period, &threshold);
  // The first multiple of the period from the threshold on, when a whole
  // period from there fits the table.
  const uint64_t base = threshold <= kSmallIntegers ? (threshold + period - 1) / period * period
                                                    : kSmallIntegers;
  const bool fits = period <= kSmallIntegers && base <= kSmallIntegers - period;
  set->period = fits ? period : 0;
  set->base = fits ? base : 0;
  // Evaluated up to the end of the first whole period from the base, the
  // rest repeats it.
  const size_t evaluated = fits ? base + period : kSmallIntegers;
  for (size_t n = 0; n < kSmallIntegers; ++n)
    set->small[n] = n < evaluated ? static_cast<uint8_t>(evaluatePlural(program, integerOperands(n)))
                                  : set->small[base + n % period];
  set->samples.store(nullptr, std::memory_order_relaxed);
  set->next = nullptr;
  return set;
}

// Under pluralLock: stores the name's entry in its slot, while there is
// room for names.
int32_t keepName(const NameKey &key, size_t slot, const PluralRuleSet *rules) {
  if (nameCount == kMaxPluralNames) return GT_SUCCESS;
  NameEntry *entry = static_cast<NameEntry *>(ZED_malloc(glbResHandle, sizeof(NameEntry)));
  if (entry == nullptr) return GT_ERR_NO_MEMORY;
  entry->key = key;
  entry->rules = rules;
  nameSlots[slot].store(entry, std::memory_order_release);
  ++nameCount;
  return GT_SUCCESS;
}

// Under pluralLock: true with *out and *rc when the name is kept already
// (another thread was first) or its set of ICU's data is listed (then the
// name is kept for it); false with the name's empty slot otherwise.
bool findKept(const NameKey &key, int32_t type, const char *setName, size_t *slot,
              const PluralRuleSet **out, int32_t *rc) {
  *rc = GT_SUCCESS;
  if (const NameEntry *e = probe(key, slot)) {
    *out = e->rules;
    return true;
  }
  for (const PluralRuleSet *r = ruleSets; r != nullptr; r = r->next)
    if (r->type == type && strcmp(r->setName, setName) == 0) {
      *rc = keepName(key, *slot, r);
      *out = r;
      return true;
    }
  return false;
}

// The first use of a name: ICU's set read and compiled, then shared with
// the names of the same set or listed. A new set is filled without the
// lock, and nothing is kept when an allocation fails.
int32_t firstUse(const char *id, int32_t type, const NameKey &key, const PluralRuleSet **out) {
  PluralProgram program;
  char setName[kMaxSetName] = {};
  if (int32_t rc = readPluralRules(id, type, &program, setName)) return rc;
  size_t slot;
  int32_t rc;
  {
    SpinGuard lock(&pluralLock);
    if (findKept(key, type, setName, &slot, out, &rc)) return rc;
  }
  ZedBlock<PluralRuleSet> made(newRuleSet(program, setName, type));
  if (made.get() == nullptr) return GT_ERR_NO_MEMORY;
  SpinGuard lock(&pluralLock);
  if (findKept(key, type, setName, &slot, out, &rc)) return rc;  // listed meanwhile
  if ((rc = keepName(key, slot, made.get())) != GT_SUCCESS) return rc;
  PluralRuleSet *set = made.release();
  set->next = ruleSets;
  ruleSets = set;
  ++ruleSetCount;
  *out = set;
  return GT_SUCCESS;
}

}  // namespace

int32_t pluralRulesOf(const char *language, int32_t type, const PluralRuleSet **out) {
  NameKey key;
  char id[kLocaleIdSize];
  const bool raw = rawKeyOf(language, type, &key);
  if (!raw) {
    if (!localeIdOf(language, id)) return GT_ERR_BAD_ARGUMENT;
    key = idKeyOf(id, type);
  }
  size_t slot;
  if (const NameEntry *e = probe(key, &slot)) {
    *out = e->rules;
    return GT_SUCCESS;
  }
  if (raw && !localeIdOf(language, id)) return GT_ERR_BAD_ARGUMENT;  // never kept
  return firstUse(id, type, key, out);
}

int32_t pluralSamplesOf(const PluralRuleSet &set, const PluralSamples **out) {
  const PluralSamples *kept = set.samples.load(std::memory_order_acquire);
  if (kept == nullptr) {
    PluralSamples *made = nullptr;
    if (int32_t rc = loadPluralSamples(set.setName, &made)) return rc;
    if (set.samples.compare_exchange_strong(kept, made, std::memory_order_acq_rel))
      kept = made;
    else
      ZED_free(made);  // another thread was first; kept is its block
  }
  *out = kept;
  return GT_SUCCESS;
}

void pluralCacheClear() {
  for (std::atomic<const NameEntry *> &slot : nameSlots) {
    const NameEntry *e = slot.load(std::memory_order_relaxed);
    if (e != nullptr) ZED_free(const_cast<NameEntry *>(e));
    slot.store(nullptr, std::memory_order_relaxed);
  }
  while (ruleSets != nullptr) {
    PluralRuleSet *set = ruleSets;
    ruleSets = set->next;
    const PluralSamples *samples = set->samples.load(std::memory_order_relaxed);
    if (samples != nullptr) ZED_free(const_cast<PluralSamples *>(samples));
    set->~PluralRuleSet();
    ZED_free(set);
  }
  nameCount = 0;
  ruleSetCount = 0;
}

size_t pluralNameCount() {
  SpinGuard lock(&pluralLock);
  return nameCount;
}

size_t pluralRuleSetCount() {
  SpinGuard lock(&pluralLock);
  return ruleSetCount;
}

void stopPlurals() { pluralCacheClear(); }
