/*
 * Runs util::base64_decode over a table of texts, each paired with its decoded bytes or the exact
 * failure text, then checks that encoded bytes decode to themselves.
 */
#include "util/base64.h"

#include <gtest/gtest.h>

namespace {

struct DecodeCase {
  const char* text;
  const char* expected;  // decoded bytes, or the failure text when `fails`
  bool fails;
};

class Base64Decode : public testing::TestWithParam<DecodeCase> {};

TEST_P(Base64Decode, DecodesOrNamesTheFault) {
  const auto& c = GetParam();
  auto decoded = util::base64_decode(c.text);
  if (c.fails) {
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error(), c.expected);
  } else {
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(*decoded, c.expected);
  }
}

// Failure texts give the byte value and a zero-based offset: the blank in "TW Fu" is 32 at offset
// 2. "TR==" fails because R is 17, binary 010001, and the single decoded byte takes just its top
// two bits, so the other four have to be zero; Q, 16, meets that.
INSTANTIATE_TEST_SUITE_P(
    Cases, Base64Decode,
    testing::Values(DecodeCase{"", "", false}, DecodeCase{"TWFu", "Man", false}, DecodeCase{"TWE=", "Ma", false},
                    DecodeCase{"TQ==", "M", false}, DecodeCase{"UklGRg==", "RIFF", false},
                    DecodeCase{"TWFu\nTWFu", "Invalid symbol 10, offset 4.", true},
                    DecodeCase{"TW Fu", "Invalid symbol 32, offset 2.", true},
                    DecodeCase{"TW-u", "Invalid symbol 45, offset 2.", true},
                    DecodeCase{"TQ=A", "Invalid symbol 61, offset 2.", true},
                    DecodeCase{"TWFuT", "Invalid input length: 5", true}, DecodeCase{"TQ", "Invalid padding", true},
                    DecodeCase{"TWE", "Invalid padding", true}, DecodeCase{"TQ===", "Invalid padding", true},
                    DecodeCase{"TR==", "Invalid last symbol 82, offset 1.", true},
                    DecodeCase{"TWF=", "Invalid last symbol 70, offset 2.", true}));

TEST(Base64, EncodeRoundTripsEveryByte) {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  // Lengths 256 down to 252 leave remainders 1, 0 and 2 by three, so both padded forms and the
  // unpadded one are tried.
  for (std::size_t n = 0; n < 5; ++n) {
    auto text = util::base64_encode(bytes.substr(0, bytes.size() - n));
    auto back = util::base64_decode(text);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, bytes.substr(0, bytes.size() - n));
  }
}

}  // namespace
