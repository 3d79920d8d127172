// Parsing JSON text: the syntax failures with their positions, the nesting limit, and the generic
// value's object order and number kinds.
#include <gtest/gtest.h>

#include "records/json.h"

namespace {

// Feeds literal texts to json::parse and compares either the value written back compact or the
// exact failure text, so one table covers acceptance and refusal alike. The tests after the table
// look at what compact text can't show clearly: integer ranges, member lookup, the depth limit and
// positions on later lines. No state is shared between the tests.
struct SyntaxCase {
  std::string text;
  std::string outcome;  // written back compact, or the failure text
};

class JsonParse : public testing::TestWithParam<SyntaxCase> {};

TEST_P(JsonParse, GivesValueOrFailure) {
  const auto& c = GetParam();
  auto value = json::parse(c.text);
  // The source text goes into the message because the cases carry no names and would otherwise be
  // hard to tell apart.
  EXPECT_EQ(value ? json::write_compact(*value) : value.error(), c.outcome) << c.text;
}

// Columns count from 1 and restart after each line break: in `{"a":1} x` the `x` is the ninth
// character. At the end of the input the column is the number of characters read on that line, so
// empty text gives column 0 and `[1,2` gives 4. A trailing comma is reported at the bracket after
// it, not at the comma. Texts holding a zero byte pass their length, since a plain literal would
// be cut there.
INSTANTIATE_TEST_SUITE_P(
    Cases, JsonParse,
    testing::Values(
        SyntaxCase{"", "EOF while parsing a value at line 1 column 0"},
        SyntaxCase{"  \n  ", "EOF while parsing a value at line 2 column 2"}, SyntaxCase{"{\"a\":1}\n", "{\"a\":1}"},
        SyntaxCase{" \t\r\n[1] \r\n\t", "[1]"}, SyntaxCase{"{\"a\":1} x", "trailing characters at line 1 column 9"},
        SyntaxCase{"{\"a\":1}\n{\"b\":2}", "trailing characters at line 2 column 1"},
        SyntaxCase{"1 2", "trailing characters at line 1 column 3"},
        SyntaxCase{std::string("123\0abc", 7), "trailing characters at line 1 column 4"},
        SyntaxCase{std::string("[1] \0", 5), "trailing characters at line 1 column 5"},
        SyntaxCase{"[1,2", "EOF while parsing a list at line 1 column 4"},
        SyntaxCase{"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
        SyntaxCase{"{\"a\":", "EOF while parsing a value at line 1 column 5"},
        SyntaxCase{"\"abc", "EOF while parsing a string at line 1 column 4"},
        SyntaxCase{"{\"a\":1,}", "trailing comma at line 1 column 8"},
        SyntaxCase{"[1,]", "trailing comma at line 1 column 4"},
        SyntaxCase{"{1:2}", "key must be a string at line 1 column 2"},
        SyntaxCase{"{\"a\" 1}", "expected `:` at line 1 column 6"},
        SyntaxCase{"[1 2]", "expected `,` or `]` at line 1 column 4"},
        SyntaxCase{"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
        SyntaxCase{"tru", "expected ident at line 1 column 3"}, SyntaxCase{"]", "expected value at line 1 column 1"},
        SyntaxCase{"\"a\x01\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
        SyntaxCase{"\"\\x\"", "invalid escape at line 1 column 3"},
        SyntaxCase{"\"\xff\"", "invalid unicode code point at line 1 column 2"},
        SyntaxCase{"1e400", "number out of range at line 1 column 5"},
        SyntaxCase{"-", "invalid number at line 1 column 1"},
        SyntaxCase{"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
        // Objects hold each key once, in ascending byte order; the later of equal keys wins.
        SyntaxCase{"{\"b\":1,\"a\":2,\"b\":3}", "{\"a\":2,\"b\":3}"},
        SyntaxCase{"{\"\xC3\xA9\":1,\"z\":2,\"Z\":3}", "{\"Z\":3,\"z\":2,\"\xC3\xA9\":1}"},
        // Numbers keep their kind: a float stays a float when written again.
        SyntaxCase{"[3.0,1e3,-0,18446744073709551615,18446744073709551616,-9223372036854775808]",
                   "[3.0,1000.0,0,18446744073709551615,18446744073709551616.0,-9223372036854775808]"}));

// The two extremes each fit just one 64-bit type: -1 has no unsigned form and
// 18446744073709551615, which is 2^64 - 1, has no signed one. The conversion must answer nullopt
// rather than wrap round.
TEST(JsonParse, KeepsIntegerKinds) {
  auto value = json::parse("[-1, 18446744073709551615, 1.5]");
  ASSERT_TRUE(value) << value.error();
  const auto& a = value->as_array();
  EXPECT_EQ(a[0].kind(), json::Kind::integer);
  EXPECT_EQ(a[0].as_integer().to_i64(), -1);
  EXPECT_EQ(a[0].as_integer().to_u64(), std::nullopt);
  EXPECT_EQ(a[1].as_integer().to_u64(), 18446744073709551615ull);
  EXPECT_EQ(a[1].as_integer().to_i64(), std::nullopt);
  EXPECT_EQ(a[2].kind(), json::Kind::floating);
}

TEST(JsonParse, FindsMembersOfObjectsOnly) {
  auto value = json::parse(R"({"session": {"id": "s1"}, "n": null})");
  ASSERT_TRUE(value);
  // Stops the test here on a null pointer, because the next line dereferences it.
  ASSERT_NE(value->find("session"), nullptr);
  EXPECT_EQ(value->find("session")->find("id")->as_string(), "s1");
  // A member whose value is null is still found, unlike a missing key, which gives a null pointer.
  EXPECT_TRUE(value->find("n")->is_null());
  EXPECT_EQ(value->find("missing"), nullptr);
  // "id" holds a string, and looking up a member in something that is not an object gives a null
  // pointer rather than a failure.
  EXPECT_EQ(value->find("session")->find("id")->find("x"), nullptr);
}

TEST(JsonParse, RefusesNestingBeyondTheLimit) {
  const std::string deepest_allowed = std::string(json::kMaxDepth, '[') + std::string(json::kMaxDepth, ']');
  EXPECT_TRUE(json::parse(deepest_allowed));
  const std::string too_deep = std::string(json::kMaxDepth + 1, '[') + std::string(json::kMaxDepth + 1, ']');
  auto value = json::parse(too_deep);
  ASSERT_FALSE(value);
  // The refusal falls on the first bracket that goes too deep, so the column is kMaxDepth + 1. The
  // literal 129 therefore also fixes the limit at 128.
  EXPECT_EQ(value.error(), "recursion limit exceeded at line 1 column 129");
}

TEST(JsonParse, ReportsLinesAndColumnsOfLaterLines) {
  auto value = json::parse("{\n  \"a\": 1,\n  \"b\": tru\n}");
  ASSERT_FALSE(value);
  // Two blanks, `"b":`, a blank and `tru` make ten characters, so column 10 is the `u`, the last
  // character before the word breaks off.
  EXPECT_EQ(value.error(), "expected ident at line 3 column 10");
}

}  // namespace
