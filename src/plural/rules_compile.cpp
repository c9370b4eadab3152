// Compiles plural rules in the syntax of ICU's data and of what ICU
// writes out, as ICU's parser reads them:
//   rules       = rule (";" rule)*
//   rule        = category ":" condition
//   condition   = [conjunction ("or" conjunction)*]
//   conjunction = relation ("and" relation)*
//   relation    = operand [("mod" | "%") number]
//                 ( "is" ["not"] number | ["not"] ("in" | "within") ranges
//                 | "=" ranges | "!=" ranges )
//   ranges      = number [".." number] ("," number [".." number])*
// "=" is "in" and "!=" is "not in": both hold for integers only.
#include <cstring>

#include "plural/rules.h"

namespace {

// Tokens of the text, one at a time, spaces skipped.
class Tokens {
 public:
  Tokens(const char *text, size_t length) : p_(text), end_(text + length) {}

  bool atEnd() {
    skipSpaces();
    return p_ == end_;
  }
  // True and consumed when the next token is the word w.
  bool word(const char *w) {
    skipSpaces();
    size_t n = strlen(w);
    if (static_cast<size_t>(end_ - p_) < n || memcmp(p_, w, n) != 0) return false;
    if (p_ + n < end_ && p_[n] >= 'a' && p_[n] <= 'z') return false;
    p_ += n;
    return true;
  }
  // True and consumed when the next token is the punctuation s.
  bool punct(const char *s) {
    skipSpaces();
    size_t n = strlen(s);
    if (static_cast<size_t>(end_ - p_) < n || memcmp(p_, s, n) != 0) return false;
    p_ += n;
    return true;
  }
  // The next run of lower-case letters, consumed; empty when none.
  size_t keyword(const char **start) {
    skipSpaces();
    *start = p_;
    while (p_ < end_ && *p_ >= 'a' && *p_ <= 'z') ++p_;
    return static_cast<size_t>(p_ - *start);
  }
  // A number of at most 32 bits.
  bool number(uint32_t *out) {
    skipSpaces();
    uint64_t v = 0;
    const char *start = p_;
    while (p_ < end_ && *p_ >= '0' && *p_ <= '9') {
      v = v * 10 + static_cast<uint64_t>(*p_++ - '0');
      if (v > UINT32_MAX) return false;
    }
    *out = static_cast<uint32_t>(v);
    return p_ > start;
  }

 private:
  void skipSpaces() {
    while (p_ < end_ && *p_ == ' ') ++p_;
  }
  const char *p_;
  const char *end_;
};

bool categoryOf(Tokens &t, uint8_t *category) {
  const char *word;
  const size_t n = t.keyword(&word);
  const int32_t c = pluralCategoryOf(word, n);
  *category = static_cast<uint8_t>(c);
  return c >= 0;
}

bool operandOf(Tokens &t, PluralOperand *operand) {
  static const char *const letters[] = {"n", "i", "f", "t", "v", "w", "e", "c"};
  for (uint8_t k = 0; k < kOperandCount; ++k)
    if (t.word(letters[k])) {
      *operand = static_cast<PluralOperand>(k);
      return true;
    }
  return false;
}

// Appends the ranges of one relation.
bool rangesOf(Tokens &t, PluralProgram *p, PluralRelation *r) {
  r->firstRange = p->rangeCount;
  do {
    if (p->rangeCount == kMaxRanges) return false;
    PluralRange &range = p->ranges[p->rangeCount];
    if (!t.number(&range.low)) return false;
    range.high = range.low;
    if (t.punct("..") && !t.number(&range.high)) return false;
    if (range.high < range.low) return false;
    ++p->rangeCount;
  } while (t.punct(","));
  r->rangeCount = static_cast<uint16_t>(p->rangeCount - r->firstRange);
  return true;
}

bool relationOf(Tokens &t, PluralProgram *p) {
  if (p->relationCount == kMaxRelations) return false;
  PluralRelation &r = p->relations[p->relationCount];
  if (!operandOf(t, &r.operand)) return false;
  if (t.word("mod") || t.punct("%")) {
    if (!t.number(&r.modulus) || r.modulus == 0 || kModulusBase % r.modulus != 0) return false;
  }
  if (t.word("is")) {
    r.kind = relIs;
    r.negated = t.word("not");
    if (!t.number(&r.value)) return false;
  } else {
    if (t.punct("!=")) {
      r.negated = true;
    } else if (!t.punct("=")) {
      r.negated = t.word("not");
      if (t.word("within"))
        r.kind = relWithin;
      else if (!t.word("in"))
        return false;
    }
    if (!rangesOf(t, p, &r)) return false;
  }
  ++p->relationCount;
  return true;
}

bool conjunctionOf(Tokens &t, PluralProgram *p) {
  if (p->conjunctionCount == kMaxConjunctions) return false;
  PluralConjunction &c = p->conjunctions[p->conjunctionCount];
  c.firstRelation = p->relationCount;
  do {
    if (!relationOf(t, p)) return false;
  } while (t.word("and"));
  c.relationCount = static_cast<uint8_t>(p->relationCount - c.firstRelation);
  ++p->conjunctionCount;
  return true;
}

// Appends a rule of the category with the condition at t, which ends at
// the end of the text or at a ";" (consumed).
bool ruleOf(Tokens &t, PluralProgram *p, int32_t category) {
  if (p->ruleCount == kMaxPluralRules || category < 0) return false;
  for (uint8_t k = 0; k < p->ruleCount; ++k)
    if (p->rules[k].category == category) return false;
  PluralRule &rule = p->rules[p->ruleCount];
  rule.category = static_cast<uint8_t>(category);
  rule.firstConjunction = p->conjunctionCount;
  if (!t.atEnd() && !t.punct(";")) {
    do {
      if (!conjunctionOf(t, p)) return false;
    } while (t.word("or"));
    if (!t.atEnd() && !t.punct(";")) return false;
  }
  rule.conjunctionCount = static_cast<uint8_t>(p->conjunctionCount - rule.firstConjunction);
  // Only "other" may hold always: an empty condition of another category
  // is what a failed copy inside ICU writes out.
  if (rule.conjunctionCount == 0 && category != GT_PLURAL_OTHER) return false;
  ++p->ruleCount;
  return true;
}

}  // namespace

bool compilePluralRules(const char *text, size_t length, PluralProgram *out) {
  memset(out, 0, sizeof *out);
  Tokens t(text, length);
  while (!t.atEnd()) {
    uint8_t category;
    if (!categoryOf(t, &category) || !t.punct(":") || !ruleOf(t, out, category)) return false;
  }
  return true;
}

bool addPluralRule(PluralProgram *program, int32_t category, const char *condition,
                   size_t length) {
  Tokens t(condition, length);
  return ruleOf(t, program, category) && t.atEnd();
}

uint32_t pluralCategoriesOf(const PluralProgram &program) {
  uint32_t set = GT_PLURAL_BIT(GT_PLURAL_OTHER);
  for (uint8_t k = 0; k < program.ruleCount; ++k) set |= GT_PLURAL_BIT(program.rules[k].category);
  return set;
}
