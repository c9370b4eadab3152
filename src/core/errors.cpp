// Names of the result codes, generated from the two lists in glot.h: the
// library's codes and the platform layer's that it passes through.
#include "glot.h"
#include "zed.h"

namespace {

struct ErrorName {
  int32_t code;
  const char *name;
};

// The platform list restates the platform layer's values; they must agree.
#define GT_PLATFORM_VALUE_CHECK_(name, value, text) \
  static_assert(name == (value), #name " differs from the platform layer");
GT_PLATFORM_ERROR_LIST(GT_PLATFORM_VALUE_CHECK_)
#undef GT_PLATFORM_VALUE_CHECK_

#define GT_ERROR_NAME_ROW_(name, value, text) {value, #name},
constexpr ErrorName errorNames[] = {GT_ERROR_LIST(GT_ERROR_NAME_ROW_)
                                        GT_PLATFORM_ERROR_LIST(GT_ERROR_NAME_ROW_)};
#undef GT_ERROR_NAME_ROW_

}  // namespace

extern "C" GT_API const char *GTErrorName(int32_t code) {
  for (const ErrorName &row : errorNames)
    if (row.code == code) return row.name;
  return "unknown";
}
