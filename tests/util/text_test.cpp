/*
 * Checks trimming of Unicode white space at both ends of a string, and acceptance or rejection of
 * UTF-8, using small tables of literals.
 */
#include <gtest/gtest.h>

#include "util/text.h"

namespace {

TEST(Text, TrimsUnicodeWhiteSpaceOnly) {
  struct Case {
    std::string in, out;
  };
  for (const auto& c : std::vector<Case>{{"  a b \n", "a b"},
                                         {"\u3000\u00a0x\u2029", "x"},
                                         {"\u200bx", "\u200bx"},  // zero-width space is not white space
                                         {"   ", ""},
                                         {"", ""},
                                         {"\xff ", "\xff"}})
    EXPECT_EQ(util::trim_white_space(c.in), c.out) << c.in;
}

TEST(Text, Utf8Validity) {
  EXPECT_TRUE(util::is_valid_utf8("caf\u00e9 \U0001F600"));
  // In order: overlong slash, surrogate U+D800, a value above U+10FFFF, a truncated three-byte
  // sequence, and a lone continuation byte.
  for (std::string bad : {"\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xe2\x82", "\x80"})
    EXPECT_FALSE(util::is_valid_utf8(bad)) << bad;
}

}  // namespace
