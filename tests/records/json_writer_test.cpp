// The writer: string escapes, number forms (shortest f32, non-finite as null, 128-bit integers) and
// the exact indented layout.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "records/history_records.h"
#include "records/json.h"

namespace {

// Hands strings, numbers, records and generic values to json::write_compact and
// json::write_indented and compares the exact text they return. The table covers string escapes,
// the number tests cover widths and limits, and the layout tests put nested and empty containers
// through the indented form. Records keep their declared field order, while generic objects come
// out sorted by key.
struct EscapeCase {
  std::string text;
  std::string written;
};

class JsonStringEscape : public testing::TestWithParam<EscapeCase> {};

TEST_P(JsonStringEscape, WritesTheHouseEscapes) { EXPECT_EQ(json::write_compact(GetParam().text), GetParam().written); }

INSTANTIATE_TEST_SUITE_P(
    Cases, JsonStringEscape,
    testing::Values(EscapeCase{"line\nfeed\ttab\x01", R"("line\nfeed\ttab\u0001")"}, EscapeCase{"\x1b", R"("\u001b")"},
                    EscapeCase{"\b\f\r", R"("\b\f\r")"}, EscapeCase{"\x1f", R"("\u001f")"},
                    EscapeCase{"quote \" and backslash \\", R"("quote \" and backslash \\")"},
                    EscapeCase{"a/b", R"("a/b")"}, EscapeCase{"\x7f", "\"\x7f\""},
                    EscapeCase{"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xA4",
                               "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xA4\""},
                    EscapeCase{std::string("nul\0byte", 8), R"("nul\u0000byte")"},
                    // Ill-formed UTF-8 becomes U+FFFD so that the output stays JSON.
                    EscapeCase{"bad \xff end", "\"bad \xEF\xBF\xBD end\""},
                    EscapeCase{"cut \xC3", "\"cut \xEF\xBF\xBD\""},
                    EscapeCase{"surrogate \xED\xA0\x80", "\"surrogate \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
                    EscapeCase{"", R"("")"}));

TEST(JsonNumbers, WritesFloatsShortestAtTheirWidth) {
  EXPECT_EQ(json::write_compact(0.1f), "0.1");
  EXPECT_EQ(json::write_compact(0.1), "0.1");
  // Eight digits are enough to identify this float. Widened to double first, it would need many
  // more, beginning 0.33333334326.
  EXPECT_EQ(json::write_compact(1.0f / 3.0f), "0.33333334");
  EXPECT_EQ(json::write_compact(2.5f), "2.5");
  // The `.0` keeps a whole float recognisable as a float when the text is parsed again.
  EXPECT_EQ(json::write_compact(1.0f), "1.0");
  // The sign of a floating zero is kept, whereas the integer text `-0` is parsed and written back
  // as `0`.
  EXPECT_EQ(json::write_compact(-0.0), "-0.0");
  EXPECT_EQ(json::write_compact(1e20f), "1e+20");
  EXPECT_EQ(json::write_compact(std::numeric_limits<float>::max()), "3.4028235e+38");
}

// JSON has no token for NaN or infinity, so writing either as a number would make the whole text
// unparsable.
TEST(JsonNumbers, WritesNonFiniteFloatsAsNull) {
  EXPECT_EQ(json::write_compact(std::nanf("")), "null");
  EXPECT_EQ(json::write_compact(std::numeric_limits<float>::infinity()), "null");
  EXPECT_EQ(json::write_compact(-std::numeric_limits<double>::infinity()), "null");
  // Only the bad element turns into null; the list keeps its length, so the other elements keep
  // their positions.
  EXPECT_EQ(json::write_compact(std::vector<float>{0.5f, std::nanf(""), 1.0f}), "[0.5,null,1.0]");
}

TEST(JsonNumbers, WritesIntegersOfEveryWidth) {
  EXPECT_EQ(json::write_compact(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
  // This value would come out as -1 if the writer passed it through a signed 64-bit type.
  EXPECT_EQ(json::write_compact(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615");
  EXPECT_EQ(json::write_compact(std::uint16_t{65535}), "65535");
  EXPECT_EQ(json::write_compact(json::U128{0}), "0");
  EXPECT_EQ(json::write_compact(json::U128{1500}), "1500");
  // Inverting zero sets all 128 bits, giving 2^128 - 1, the largest value and the longest text
  // with 39 digits.
  EXPECT_EQ(json::write_compact(json::U128{~json::uint128{0}}), "340282366920938463463374607431768211455");
}

TEST(JsonNull, HasOneText) {
  EXPECT_EQ(json::null_text(), "null");
  EXPECT_EQ(json::write_compact(std::nullopt), "null");
  EXPECT_EQ(json::write_compact(std::optional<std::string>{}), "null");
}

TEST(JsonIndented, LaysOutNestedValuesWithTwoSpaces) {
  // Only the id and the summary are filled in, so the expected text also shows that unset fields
  // are still written: empty strings, zeros, and null for rawText.
  records::LocalSession session;
  session.id = "s1";
  session.summary = records::LegacySummary{"Hi", {"a", "b"}, {}, {}};
  const std::string text = json::write_indented(session);
  EXPECT_EQ(text,
            "{\n"
            "  \"id\": \"s1\",\n"
            "  \"title\": \"\",\n"
            "  \"mode\": \"\",\n"
            "  \"language\": \"\",\n"
            "  \"privacyMode\": \"\",\n"
            "  \"provider\": \"\",\n"
            "  \"createdAt\": \"\",\n"
            "  \"durationSeconds\": 0,\n"
            "  \"wordCount\": 0,\n"
            "  \"rawText\": null,\n"
            "  \"text\": \"\",\n"
            "  \"summary\": {\n"
            "    \"summary\": \"Hi\",\n"
            "    \"decisions\": [\n"
            "      \"a\",\n"
            "      \"b\"\n"
            "    ],\n"
            "    \"actionItems\": [],\n"
            "    \"questions\": []\n"
            "  }\n"
            "}");
}

TEST(JsonIndented, WritesEmptyContainersWhereTheyBegin) {
  EXPECT_EQ(json::write_indented(std::vector<std::string>{}), "[]");
  EXPECT_EQ(json::write_indented(json::Value::object({})), "{}");
  // The outer list has one element, itself an empty list, so the outer brackets are spread over
  // lines while the inner pair stays closed.
  EXPECT_EQ(json::write_indented(std::vector<std::vector<std::string>>{{}}), "[\n  []\n]");
}

TEST(JsonCompact, WritesGenericObjectsInAscendingKeyOrder) {
  auto value = json::parse(R"({"text":"hi","error":null,"n":[1,2.5,-3,{"b":true,"a":false}]})");
  ASSERT_TRUE(value) << value.error();
  // Sorting applies at each object level, including the object inside the list, while list
  // elements keep their order.
  EXPECT_EQ(json::write_compact(*value), R"({"error":null,"n":[1,2.5,-3,{"a":false,"b":true}],"text":"hi"})");
  // An object built in code is sorted just like a parsed one: `z` is given first but written after
  // `a`.
  json::Value built = json::Value::object({{"z", json::Value::integer(-1)}, {"a", json::Value::string("x")}});
  EXPECT_EQ(json::write_compact(built), R"({"a":"x","z":-1})");
}

}  // namespace
