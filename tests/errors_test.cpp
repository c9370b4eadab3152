// GTErrorName: every code of the two lists has its constant's name.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "glot.h"
#include "zed.h"

TEST(ErrorName, NamesEveryListedCode) {
  struct Row {
    int line;
    int32_t code;
    const char *name;
  } rows[] = {
      {__LINE__, GT_SUCCESS, "GT_SUCCESS"},
      {__LINE__, GT_ERR_FAILED, "GT_ERR_FAILED"},
      {__LINE__, GT_ERR_BAD_MSG_FILE, "GT_ERR_BAD_MSG_FILE"},
      {__LINE__, -7999, "GT_ERR_NO_MEMORY"},
      {__LINE__, -7983, "GT_ERR_NOT_INITIALIZED"},
      // The platform layer's codes that the message-file functions pass up.
      {__LINE__, ZED_ERR_ACCESS, "ZED_ERR_ACCESS"},
      {__LINE__, ZED_ERR_NOT_FOUND, "ZED_ERR_NOT_FOUND"},
      {__LINE__, ZED_ERR_NOT_FILE, "ZED_ERR_NOT_FILE"},
      {__LINE__, ZED_ERR_EOF, "ZED_ERR_EOF"},
      {__LINE__, ZED_ERR_IO, "ZED_ERR_IO"},
      {__LINE__, ZED_ERR_BAD_ARG, "ZED_ERR_BAD_ARG"},
      {__LINE__, ZED_ERR_NO_MEMORY, "ZED_ERR_NO_MEMORY"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.line);
    EXPECT_STREQ(r.name, GTErrorName(r.code));
  }
}

// The names come from the same lists as the constants, so each listed code
// maps back to its own spelling and no two codes share a name.
TEST(ErrorName, MatchesTheListsWithoutDrift) {
  std::set<std::string> seen;
#define CHECK_ROW_(name, value, text)             \
  EXPECT_STREQ(#name, GTErrorName(value));        \
  EXPECT_TRUE(seen.insert(GTErrorName(value)).second) << #name;
  GT_ERROR_LIST(CHECK_ROW_)
  GT_PLATFORM_ERROR_LIST(CHECK_ROW_)
#undef CHECK_ROW_
}

TEST(ErrorName, UnknownCodesAndNoStartUp) {
  // Needs no GTInit; codes outside the lists, other platform codes too.
  for (int32_t code : {1, -2, -5990, -5992, -5996, -7984, -8000, INT32_MIN, INT32_MAX}) {
    SCOPED_TRACE(code);
    EXPECT_STREQ("unknown", GTErrorName(code));
  }
}
