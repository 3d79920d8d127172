// SipHash-1-3 against fixed vectors, and the independence of the result from how input is split.
#include "util/siphash.h"

#include <gtest/gtest.h>

#include <string>

namespace {

uint64_t hash_of(std::string_view bytes) {
  util::SipHasher13 h;
  h.update(bytes);
  return h.finish();
}

TEST(SipHash13, EmptyInputWithZeroKeys) {
  // Reference value of SipHash-1-3 (zero keys, no input).
  EXPECT_EQ(hash_of(""), 0xd1fba762150c532cULL);
}

TEST(SipHash13, SplittingTheInputDoesNotChangeTheHash) {
  std::string text = "a text long enough to cross several eight-byte blocks: 0123456789";
  for (size_t cut = 0; cut <= text.size(); ++cut) {
    util::SipHasher13 h;
    h.update(std::string_view(text).substr(0, cut));
    h.update(std::string_view(text).substr(cut));
    EXPECT_EQ(h.finish(), hash_of(text)) << "cut at " << cut;
  }
}

}  // namespace
