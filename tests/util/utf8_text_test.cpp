/*
 * Runs white-space trimming and whole-string validity checks from the utf8 namespace over literal
 * cases, including malformed bytes.
 */
#include <gtest/gtest.h>

#include "util/utf8.h"

namespace {

TEST(Utf8Text, TrimsUnicodeWhiteSpaceOnly) {
  struct Case {
    std::string in, out;
  };
  // Trimming must tolerate invalid input: \xff is neither removed nor an obstacle to dropping the
  // space after it.
  for (const auto& c : std::vector<Case>{{"  a b \n", "a b"},
                                         {"\u3000\u00a0x\u2029", "x"},
                                         {"\u200bx", "\u200bx"},  // zero-width space is not white space
                                         {"   ", ""},
                                         {"", ""},
                                         {"\xff ", "\xff"}})
    EXPECT_EQ(util::utf8::trim_whitespace(c.in), c.out) << c.in;
}

TEST(Utf8Text, Validity) {
  EXPECT_TRUE(util::utf8::is_valid("caf\u00e9 \U0001F600"));
  // Each string breaks a different rule: overlong form, surrogate, range limit, truncation, stray
  // continuation.
  for (std::string bad : {"\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xe2\x82", "\x80"})
    EXPECT_FALSE(util::utf8::is_valid(bad)) << bad;
}

}  // namespace
