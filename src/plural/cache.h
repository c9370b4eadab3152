// The per-language cache of compiled plural rules. A language's rules are
// read from ICU and compiled at its first use and kept until the library
// stops; lookups take no lock and allocate nothing.
#ifndef GLOT_PLURAL_CACHE_H
#define GLOT_PLURAL_CACHE_H

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "plural/icu_data.h"
#include "plural/rules.h"

// Categories of the integers below this are kept in a table.
constexpr size_t kSmallIntegers = 1024;
// Language names kept at most; a name beyond them still selects, but reads
// its rules from ICU at every call.
constexpr size_t kMaxPluralNames = 1024;

struct PluralSamples;

// The compiled rules of one set of ICU's data, shared by every language
// name that selects by it. Immutable once listed, but for samples, set
// once.
struct PluralRuleSet {
  PluralProgram program;
  char setName[kMaxSetName];
  int32_t type;         // GT_PLURAL_CARDINAL or GT_PLURAL_ORDINAL
  uint32_t categories;  // GT_PLURAL_BIT set
  // An integer m from kSmallIntegers on has the category of small[base +
  // m % period] when period is not 0 (see integerPeriod).
  uint64_t period, base;
  uint8_t small[kSmallIntegers];
  mutable std::atomic<const PluralSamples *> samples;  // null until asked for
  PluralRuleSet *next;  // in the list of all rule sets
};

// ICU's sample numbers of each category, as the text GTPluralSamples gives.
struct PluralSamples {
  size_t offset[GT_PLURAL_CATEGORY_COUNT];
  size_t length[GT_PLURAL_CATEGORY_COUNT];
  char text[1];  // the texts one after another, without terminators
};

// The rules of a language name and type (GT_PLURAL_*); GT_ERR_BAD_ARGUMENT
// for a name localeIdOf refuses, GT_ERR_NO_MEMORY or GT_ERR_UNICODE_FAILURE
// when a first use cannot read or keep them. The library must be started.
int32_t pluralRulesOf(const char *language, int32_t type, const PluralRuleSet **out);

// The category of an integer of the given magnitude.
inline int32_t selectInteger(const PluralRuleSet &set, uint64_t magnitude) {
  if (magnitude < kSmallIntegers) return set.small[magnitude];
  if (set.period != 0) return set.small[set.base + remainderOf(magnitude, set.period)];
  return evaluatePlural(set.program, integerOperands(magnitude));
}

// The samples of a rule set, read from ICU's data at the first request.
int32_t pluralSamplesOf(const PluralRuleSet &set, const PluralSamples **out);

// Builds the samples of a set of ICU's data (defined in samples.cpp): one
// block from ZED_malloc under glbResHandle.
int32_t loadPluralSamples(const char *setName, PluralSamples **out);

// Frees every rule set and name; the final GTClean calls it, and tests to
// start from an empty cache. No other call may run at the same time.
void pluralCacheClear();

// Language names and rule sets held now.
size_t pluralNameCount();
size_t pluralRuleSetCount();

#endif  // GLOT_PLURAL_CACHE_H
