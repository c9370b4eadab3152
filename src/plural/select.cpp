// Selection by a compiled rule set, in exact arithmetic. A relation holds
// as ICU decides it, but on the exact operands: "in" and "is" hold only
// for an integer (so neither holds for n = 1.5, before "not" applies),
// "within" for any value in the ranges.
#include "plural/rules.h"

namespace {

// Whether x, or x plus a fraction between 0 and 1 when fractional, lies in
// one of the ranges.
bool inRanges(const PluralProgram &p, const PluralRelation &r, PluralValue x, bool fractional) {
  if (x.big) return false;  // beyond every bound
  for (uint16_t k = 0; k < r.rangeCount; ++k) {
    const PluralRange &range = p.ranges[r.firstRange + k];
    if (x.digits >= range.low && (fractional ? x.digits < range.high : x.digits <= range.high))
      return true;
  }
  return false;
}

bool holds(const PluralProgram &p, const PluralRelation &r, const PluralOperands &o) {
  const bool fractional = r.operand == opN && o.fractional;
  bool result;
  if (fractional && r.kind != relWithin) {
    result = false;
  } else {
    PluralValue x = o.values[r.operand];
    if (r.modulus != 0) x = {remainderOf(x.digits, r.modulus), false};  // it divides 10^18
    if (r.kind == relIs)
      result = !x.big && x.digits == r.value;
    else
      result = inRanges(p, r, x, fractional);
  }
  return result != r.negated;
}

bool conjunctionHolds(const PluralProgram &p, const PluralConjunction &c,
                      const PluralOperands &o) {
  for (uint8_t k = 0; k < c.relationCount; ++k)
    if (!holds(p, p.relations[c.firstRelation + k], o)) return false;
  return true;
}

bool ruleHolds(const PluralProgram &p, const PluralRule &rule, const PluralOperands &o) {
  if (rule.conjunctionCount == 0) return true;
  for (uint8_t k = 0; k < rule.conjunctionCount; ++k)
    if (conjunctionHolds(p, p.conjunctions[rule.firstConjunction + k], o)) return true;
  return false;
}

}  // namespace

int32_t evaluatePlural(const PluralProgram &program, const PluralOperands &o) {
  for (uint8_t k = 0; k < program.ruleCount; ++k)
    if (ruleHolds(program, program.rules[k], o)) return program.rules[k].category;
  return GT_PLURAL_OTHER;
}

void integerPeriod(const PluralProgram &program, uint64_t *period, uint64_t *threshold) {
  uint64_t lcm = 1, bound = 0;
  for (uint8_t k = 0; k < program.relationCount; ++k) {
    const PluralRelation &r = program.relations[k];
    if (r.operand != opN && r.operand != opI) continue;  // the others are 0 for integers
    if (r.modulus != 0) {
      uint64_t a = lcm, b = r.modulus;
      while (b != 0) {
        const uint64_t t = a % b;
        a = b;
        b = t;
      }
      lcm = lcm / a * r.modulus;  // divides 10^18, as both do
      continue;
    }
    uint64_t highest = r.value;
    for (uint16_t j = 0; j < r.rangeCount; ++j)
      if (program.ranges[r.firstRange + j].high > highest)
        highest = program.ranges[r.firstRange + j].high;
    if (highest + 1 > bound) bound = highest + 1;
  }
  *period = lcm;
  *threshold = bound;
}
