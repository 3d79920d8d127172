// The tier cache file: which of the two forms a text is read as, the positional forms, the exact
// indented layout, and the refusal to write a factor that would not read back.
#include "records/tier_cache.h"

#include <gtest/gtest.h>

#include <cmath>

#include "outcome.h"

namespace {

using records::LegacyRunnableTiers;
using records::RunnableTiers;

// Sends bytes through records::read_tier_cache, which yields the current record, the legacy one or
// nothing, and checks the choice by writing the result back compact. Further tests call the
// readers and writers directly for failure texts, the indented layout and the round trip. The
// string constants build on one another and are initialised in the order they stand, so kTier must
// come before kCurrent.
const std::string kTier =
    R"({"modelId":"base","realtimeFactor":0.1,"predicted":false,"downloaded":true,"withinBudget":true})";
// The same tier without `withinBudget`. That one absent field is what makes a text fail as the
// current form and still pass as the legacy one.
const std::string kLegacyTier = R"({"modelId":"base","realtimeFactor":0.1,"predicted":false,"downloaded":true})";

// "current", "legacy" or "none", with the record written compact.
std::string form_of(std::string_view bytes) {
  const auto cache = records::read_tier_cache(bytes);
  if (!cache) return "none";
  // std::get_if wants a pointer to the variant, hence the address of the optional's content; it
  // gives null when the other form is held.
  if (const auto* current = std::get_if<RunnableTiers>(&*cache)) return "current " + json::write_compact(*current);
  return "legacy " + json::write_compact(std::get<LegacyRunnableTiers>(*cache));
}

struct FormCase {
  // Becomes the end of the test's name, so it must be unique in the table and hold only letters,
  // digits and underscores.
  std::string name;
  std::string bytes;
  std::string outcome;
};

class TierCacheForm : public testing::TestWithParam<FormCase> {};

TEST_P(TierCacheForm, IsToldApartByTheReaders) { EXPECT_EQ(form_of(GetParam().bytes), GetParam().outcome); }

// Written compact with the fields in declared order, exactly as the writer produces it, so the
// same string serves as input and as expected output.
const std::string kCurrent = "{\"fast\":" + kTier + ",\"medium\":" + kTier + ",\"slow\":" + kTier +
                             ",\"fingerprint\":\"fp\",\"benchmarkedAt\":\"2025-03-01T08:05:09Z\"}";

// Unknown keys are dropped at both levels, and blanks may follow the value but a second value may
// not. The legacy form accepts null tiers and a missing `medium`, written back as null, but still
// needs the fingerprint. In the positional form lists replace the objects, with values in declared
// order. The factor row alters only the first `0.1`, in the fast tier: 1e39 exceeds the largest
// float, about 3.4e38, and that alone rejects the whole text.
INSTANTIATE_TEST_SUITE_P(
    Cases, TierCacheForm,
    testing::Values(
        FormCase{"current", kCurrent, "current " + kCurrent},
        FormCase{"current_with_extra_keys",
                 R"({"extra":{"a":[1]},"fast":{"modelId":"base","realtimeFactor":0.1,"predicted":false,)"
                 R"("downloaded":true,"withinBudget":true,"x":null},"medium":)" +
                     kTier + ",\"slow\":" + kTier +
                     ",\"fingerprint\":\"fp\",\"benchmarkedAt\":\"2025-03-01T08:05:09Z\"}",
                 "current " + kCurrent},
        FormCase{"current_with_trailing_blanks", kCurrent + " \n\r\n\t", "current " + kCurrent},
        FormCase{"second_value_after_brace", kCurrent + "\n{}", "none"},
        FormCase{"tiers_without_within_budget",
                 "{\"fast\":" + kLegacyTier + ",\"medium\":" + kLegacyTier + ",\"slow\":" + kLegacyTier +
                     ",\"fingerprint\":\"fp\",\"benchmarkedAt\":\"\"}",
                 "legacy {\"fast\":" + kLegacyTier + ",\"medium\":" + kLegacyTier + ",\"slow\":" + kLegacyTier +
                     ",\"fingerprint\":\"fp\",\"benchmarkedAt\":\"\"}"},
        FormCase{"legacy_with_absent_tiers",
                 "{\"fast\":null,\"slow\":" + kLegacyTier + ",\"fingerprint\":\"fp\",\"benchmarkedAt\":\"b\"}",
                 "legacy {\"fast\":null,\"medium\":null,\"slow\":" + kLegacyTier +
                     ",\"fingerprint\":\"fp\",\"benchmarkedAt\":\"b\"}"},
        FormCase{"legacy_without_fingerprint", "{\"fast\":null,\"slow\":" + kLegacyTier + ",\"benchmarkedAt\":\"b\"}",
                 "none"},
        FormCase{
            "positional_current",
            R"([["base",1,true,false,true],["small",2.5,true,false,false],["medium",4,false,false,false],"fp",""])",
            R"(current {"fast":{"modelId":"base","realtimeFactor":1.0,"predicted":true,"downloaded":false,"withinBudget":true},)"
            R"("medium":{"modelId":"small","realtimeFactor":2.5,"predicted":true,"downloaded":false,"withinBudget":false},)"
            R"("slow":{"modelId":"medium","realtimeFactor":4.0,"predicted":false,"downloaded":false,"withinBudget":false},)"
            R"("fingerprint":"fp","benchmarkedAt":""})"},
        FormCase{"factor_beyond_f32", std::string(kCurrent).replace(kCurrent.find("0.1"), 3, "1e39"), "none"},
        FormCase{"empty", "", "none"}),
    [](const testing::TestParamInfo<FormCase>& info) { return info.param.name; });

TEST(TierCacheText, NamesTheFirstMissingFieldInDeclarationOrder) {
  // Both `medium` and `fingerprint` are left out, so the test can tell which of them is named
  // first.
  const std::string text = "{\"fast\":" + kTier + ",\"slow\":" + kTier + ",\"benchmarkedAt\":\"b\"}";
  auto read = records::deserialize_runnable_tiers(text);
  ASSERT_FALSE(read);
  // A missing field is only certain at the closing brace, the last character of this one-line
  // text, so the column equals its length.
  EXPECT_EQ(read.error(), "missing field `medium` at line 1 column " + std::to_string(text.size()));
}

TEST(TierCacheArgument, RefusesWrongShapes) {
  // A positional tier has five values; the sixth is refused rather than ignored, unlike an unknown
  // key in an object.
  const std::string six = R"(["base",1,true,false,true,7])";
  auto value = json::parse("{\"fast\":" + kTier + ",\"medium\":" + kTier + ",\"slow\":" + six +
                           ",\"fingerprint\":\"fp\",\"benchmarkedAt\":\"b\"}");
  ASSERT_TRUE(value);
  auto read = records::deserialize_runnable_tiers_arg(*value);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), "invalid length 6, expected fewer elements in array");
  auto text = records::deserialize_runnable_tiers_arg(json::Value::string("x"));
  ASSERT_FALSE(text);
  // A generic value carries no positions, so failures of the argument reader end without the line
  // and column that the text reader adds.
  EXPECT_EQ(text.error(), R"(invalid type: string "x", expected struct RunnableTiers)");
}

// Values are given in field order: model, factor, predicted, downloaded, within budget. The
// factors cover a fraction with no exact binary form, a whole number and an exact fraction. Each
// call builds a fresh record, so a test may change its copy.
RunnableTiers sample_tiers() {
  return RunnableTiers{{"base", 0.1f, false, true, true},
                       {"small", 1.0f, true, false, true},
                       {"medium", 2.5f, true, false, false},
                       "fp",
                       "2025-03-01T08:05:09Z"};
}

TEST(TierCacheFile, IsWrittenIndentedWithoutFinalLineBreak) {
  auto text = records::serialize_runnable_tiers_pretty(sample_tiers());
  ASSERT_TRUE(text) << text.error();
  EXPECT_EQ(*text,
            "{\n"
            "  \"fast\": {\n"
            "    \"modelId\": \"base\",\n"
            "    \"realtimeFactor\": 0.1,\n"
            "    \"predicted\": false,\n"
            "    \"downloaded\": true,\n"
            "    \"withinBudget\": true\n"
            "  },\n"
            "  \"medium\": {\n"
            "    \"modelId\": \"small\",\n"
            "    \"realtimeFactor\": 1.0,\n"
            "    \"predicted\": true,\n"
            "    \"downloaded\": false,\n"
            "    \"withinBudget\": true\n"
            "  },\n"
            "  \"slow\": {\n"
            "    \"modelId\": \"medium\",\n"
            "    \"realtimeFactor\": 2.5,\n"
            "    \"predicted\": true,\n"
            "    \"downloaded\": false,\n"
            "    \"withinBudget\": false\n"
            "  },\n"
            "  \"fingerprint\": \"fp\",\n"
            "  \"benchmarkedAt\": \"2025-03-01T08:05:09Z\"\n"
            "}");
  auto back = records::deserialize_runnable_tiers(*text);
  ASSERT_TRUE(back) << back.error();
  // Exact equality holds even for 0.1, because the shortest text for a float reads back to the
  // same float.
  EXPECT_EQ(*back, sample_tiers());
}

TEST(TierCacheFile, RefusesToWriteAFactorThatWouldNotReadBack) {
  RunnableTiers tiers = sample_tiers();
  // Spoiling the middle tier rather than the first shows that the failure names the tier at fault.
  // Written as null, the factor would leave a file whose number field could not be read again.
  tiers.medium.realtime_factor = std::nanf("");
  auto text = records::serialize_runnable_tiers_pretty(tiers);
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error(), "realtimeFactor of tier `medium` is not finite");
  // The command answer carries it as null instead.
  EXPECT_NE(records::serialize_runnable_tiers(tiers).find(R"("realtimeFactor":null)"), std::string::npos);
}

}  // namespace
