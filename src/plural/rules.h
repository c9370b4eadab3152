// A locale's plural rules compiled from ICU's data, the
// operands of a number as CLDR defines them, and the selection itself.
#ifndef GLOT_PLURAL_RULES_H
#define GLOT_PLURAL_RULES_H

#include <cstddef>
#include <cstdint>

#include "glot.h"

// ------------------------------------------------------------- operands

// A non-negative integer operand: digits itself when big is false. An
// operand of a decimal text with more than 19 significant digits is big:
// it exceeds every bound a rule can name, and digits holds its last 18
// decimal digits, which give its remainder by every modulus a rule may use
// (see kModulusBase).
struct PluralValue {
  uint64_t digits;
  bool big;
};

enum PluralOperand : uint8_t { opN, opI, opF, opT, opV, opW, opE, opC, kOperandCount };

// CLDR's operands of a number, by PluralOperand: n the absolute value
// (its integer part here), i the integer digits, f the visible fraction
// digits as an integer (t without trailing zeros), v and w their counts.
// e and c (compact exponents) are always 0: no number here has an
// exponent.
struct PluralOperands {
  PluralValue values[kOperandCount];
  bool fractional;  // f is not 0: n is not an integer
};

// The operands of an integer of the given magnitude (its sign does not
// count).
inline PluralOperands integerOperands(uint64_t magnitude) {
  PluralOperands o{};
  o.values[opN].digits = magnitude;
  o.values[opI].digits = magnitude;
  return o;
}

// The magnitude of a signed integer, INT64_MIN included.
inline uint64_t magnitudeOf(int64_t n) {
  return n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
}

// The operands of a decimal text as a conversion prints it: optional
// spaces, an optional sign, one or more digits, optionally "." and any
// number of digits, optional spaces. False for any other text (exponents,
// grouping, "inf", "nan" included), and then *out may be partly written;
// digits beyond any count are read exactly.
bool decimalOperands(const char *text, PluralOperands *out);

// ------------------------------------------------------------ categories

// CLDR's keyword of each category, by its GT_PLURAL_* value.
extern const char *const kPluralCategoryNames[GT_PLURAL_CATEGORY_COUNT];

// The category of a keyword of length bytes, exactly as CLDR spells it,
// or -1.
int32_t pluralCategoryOf(const char *name, size_t length);

// ------------------------------------------------------ compiled rules

// Every modulus of a rule divides this, so the last 18 digits of a big
// operand give its remainder (CLDR's moduli are powers of ten).
constexpr uint64_t kModulusBase = 1000000000000000000ull;

enum PluralRelationKind : uint8_t {
  relIn,      // integer in one of the ranges ("in", "=")
  relWithin,  // any value in one of the ranges
  relIs       // integer equal to value
};

struct PluralRange {
  uint32_t low, high;
};

// One relation: operand [mod modulus] [not] in|within ranges, or is [not]
// value.
struct PluralRelation {
  uint32_t modulus;  // 0: none
  uint32_t value;    // of relIs
  uint16_t firstRange, rangeCount;
  PluralOperand operand;
  PluralRelationKind kind;
  bool negated;
};

// Relations that must all hold.
struct PluralConjunction {
  uint8_t firstRelation, relationCount;
};

// A category and the conjunctions of which one must hold; none means the
// rule always holds.
struct PluralRule {
  uint8_t category;  // GT_PLURAL_*
  uint8_t firstConjunction, conjunctionCount;
};

constexpr size_t kMaxPluralRules = GT_PLURAL_CATEGORY_COUNT;
constexpr size_t kMaxConjunctions = 32;
constexpr size_t kMaxRelations = 64;
constexpr size_t kMaxRanges = 128;

// A rule set: rules tried in order, the first that holds gives the
// category, and "other" when none does (as ICU selects). A program is
// zero-filled before it is compiled, so two compiled from the same text
// compare equal byte for byte.
struct PluralProgram {
  PluralRule rules[kMaxPluralRules];
  PluralConjunction conjunctions[kMaxConjunctions];
  PluralRelation relations[kMaxRelations];
  PluralRange ranges[kMaxRanges];
  uint8_t ruleCount, conjunctionCount, relationCount, rangeCount;
};

// Compiles rules in the syntax of ICU's data ("one: i = 1 and v = 0") or
// of what ICU writes out ("one: i in 1..1 and v in 0..0; other: ") into
// *out, which it zero-fills first. False for any other text: an unknown
// category or word, a category given twice, an empty condition but of
// "other", a modulus that does not divide kModulusBase, a number beyond
// 32 bits, or more than the program holds.
bool compilePluralRules(const char *text, size_t length, PluralProgram *out);

// Appends the rule of one category with its condition ("i = 1 and v = 0",
// empty for "other"), by the same rules; a program starts zero-filled.
bool addPluralRule(PluralProgram *program, int32_t category, const char *condition,
                   size_t length);

// The category of a number by a program (GT_PLURAL_*).
int32_t evaluatePlural(const PluralProgram &program, const PluralOperands &o);

// n % m, by a multiplication for CLDR's moduli (powers of ten); tests
// in turn rather than a jump table, which predicts worse.
inline uint64_t remainderOf(uint64_t n, uint64_t m) {
  if (m == 10) return n % 10;
  if (m == 100) return n % 100;
  if (m == 1000) return n % 1000;
  if (m == 1000000) return n % 1000000;
  return n % m;
}

// The periodic structure of a program over the integers: every integer
// from *threshold on has the category of every other one that leaves the
// same remainder by *period (the moduli's least common multiple), since
// no relation without a modulus tells such integers apart.
void integerPeriod(const PluralProgram &program, uint64_t *period, uint64_t *threshold);

// The categories a program can give, as GT_PLURAL_BIT bits; "other"
// always among them.
uint32_t pluralCategoriesOf(const PluralProgram &program);

#endif  // GLOT_PLURAL_RULES_H
