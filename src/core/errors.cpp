// Names of the result codes, generated from the one list in glot.h.
#include "glot.h"

namespace {

struct ErrorName {
  int32_t code;
  const char *name;
};

#define GT_ERROR_NAME_ROW_(name, value, text) {value, #name},
constexpr ErrorName errorNames[] = {GT_ERROR_LIST(GT_ERROR_NAME_ROW_)};
#undef GT_ERROR_NAME_ROW_

}  // namespace

extern "C" GT_API const char *GTErrorName(int32_t code) {
  for (const ErrorName &row : errorNames)
    if (row.code == code) return row.name;
  return "unknown";
}
