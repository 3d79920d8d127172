// UTF-8 sequence checks and Unicode white-space trimming.
#include "util/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Expected length of the sequence starting at offset 0; zero means that no valid sequence starts
// there.
struct SequenceCase {
  std::string bytes;
  std::size_t length;
};

class Utf8Sequence : public testing::TestWithParam<SequenceCase> {};

// Only the first sequence is measured, so bytes after it would not add to the length.
TEST_P(Utf8Sequence, HasItsLengthOrNone) {
  EXPECT_EQ(util::utf8::sequence_length(GetParam().bytes, 0), GetParam().length);
}

// Valid rows cover each length from one to four bytes. In "\xC3(" the lead byte promises a
// continuation but an ordinary character follows, and the empty string has no byte at offset 0;
// both give 0.
INSTANTIATE_TEST_SUITE_P(Cases, Utf8Sequence,
                         testing::Values(SequenceCase{"a", 1}, SequenceCase{"\xC3\xA9", 2},
                                         SequenceCase{"\xE2\x82\xAC", 3}, SequenceCase{"\xF0\x9F\x8E\xA4", 4},
                                         SequenceCase{"\xF4\x8F\xBF\xBF", 4},  // U+10FFFF
                                         SequenceCase{"\xF4\x90\x80\x80", 0},  // beyond U+10FFFF
                                         SequenceCase{"\xC0\x80", 0},          // overlong
                                         SequenceCase{"\xE0\x80\xAF", 0},      // overlong
                                         SequenceCase{"\xED\xA0\x80", 0},      // surrogate
                                         SequenceCase{"\x80", 0},              // stray continuation
                                         SequenceCase{"\xE2\x82", 0},          // truncated
                                         SequenceCase{"\xC3(", 0}, SequenceCase{"", 0}));

// Input and what must remain after trimming; inner spaces stay, as in "a b".
struct TrimCase {
  std::string text;
  std::string trimmed;
};

class Utf8Trim : public testing::TestWithParam<TrimCase> {};

TEST_P(Utf8Trim, RemovesUnicodeWhiteSpaceAtBothEnds) {
  EXPECT_EQ(util::utf8::trim_whitespace(GetParam().text), GetParam().trimmed);
}

// The multi-byte spaces here are U+00A0, U+3000, U+2028, U+0085 and U+202F, so trimming has to
// remove whole sequences from either end. An invalid \xFF is kept and stops the trim, and the
// final \xA9 of "é" must survive when the space after it goes.
INSTANTIATE_TEST_SUITE_P(Cases, Utf8Trim,
                         testing::Values(TrimCase{"  a b \t\n", "a b"}, TrimCase{"\xC2\xA0x\xE3\x80\x80", "x"},
                                         TrimCase{"\xE2\x80\xA8\xC2\x85y\xE2\x80\xAF", "y"}, TrimCase{"   ", ""},
                                         TrimCase{"", ""},
                                         TrimCase{"\xE2\x80\x8Bz", "\xE2\x80\x8Bz"},  // zero width: not white space
                                         TrimCase{" \xFF ", "\xFF"}, TrimCase{"caf\xC3\xA9 ", "caf\xC3\xA9"}));

}  // namespace
