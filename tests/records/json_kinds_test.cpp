// Reading each kind of value in both modes: range checks before conversion, integers given as
// floats, floats given as integers, and the wording of wrong types.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "outcome.h"
#include "records/json.h"

namespace {

using records_test::arg_outcome;
using records_test::text_outcome;

// Maps a kind's name to the reader instantiated for its type, so that one table can cover types
// which a parameterized test could not otherwise mix. The question mark stands for an optional and
// the brackets for a list. A new kind needs an entry here before a case can name it.
const std::map<std::string, std::function<std::string(std::string_view)>> kArgReaders = {
    {"string", arg_outcome<std::string>},
    {"bool", arg_outcome<bool>},
    {"i64", arg_outcome<std::int64_t>},
    {"u16", arg_outcome<std::uint16_t>},
    {"u32", arg_outcome<std::uint32_t>},
    {"u64", arg_outcome<std::uint64_t>},
    {"f32", arg_outcome<float>},
    {"f64", arg_outcome<double>},
    {"string?", arg_outcome<std::optional<std::string>>},
    {"[string]", arg_outcome<std::vector<std::string>>},
    {"any", arg_outcome<json::Value>},
};

// The kind must match a key of kArgReaders exactly; at() throws for an unknown one, which fails
// that case.
struct KindCase {
  std::string kind;
  std::string input;
  std::string outcome;  // the value written back, or the failure text
};

class JsonKindArgument : public testing::TestWithParam<KindCase> {};

TEST_P(JsonKindArgument, ReadsOrRefuses) {
  const auto& c = GetParam();
  // Kind and input are printed because the same input appears under several kinds with different
  // outcomes.
  EXPECT_EQ(kArgReaders.at(c.kind)(c.input), c.outcome) << c.kind << " from " << c.input;
}

// Integers never come from floats, not even from 3.0 or 1e3, but floats do accept integers, so 3
// as f32 is written 3.0. The wording shows how the number was held: 2^63 still fits an unsigned
// 64-bit integer and is an invalid value for i64, whereas -2^63 - 1 and 2^64 fit no 64-bit
// integer, are held as floats and count as an invalid type, shown with rounded digits. FLT_MAX is
// 2^128 - 2^104, so the midpoint to 2^128 is 2^128 - 2^103, about 3.4028235677973366e38, where
// refusal begins. Floats in failure texts are spelled out without an exponent.
INSTANTIATE_TEST_SUITE_P(
    Cases, JsonKindArgument,
    testing::Values(
        KindCase{"string", "7", "invalid type: integer `7`, expected a string"}, KindCase{"string", R"("")", R"("")"},
        KindCase{"string", "null", "invalid type: null, expected a string"},
        KindCase{"bool", "1", "invalid type: integer `1`, expected a boolean"},
        KindCase{"bool", R"("true")", R"(invalid type: string "true", expected a boolean)"},
        KindCase{"i64", "9223372036854775807", "9223372036854775807"},
        KindCase{"i64", "-9223372036854775808", "-9223372036854775808"},
        KindCase{"i64", "9223372036854775808", "invalid value: integer `9223372036854775808`, expected i64"},
        KindCase{"i64", "-9223372036854775809", "invalid type: floating point `-9223372036854776000.0`, expected i64"},
        KindCase{"i64", "3.0", "invalid type: floating point `3.0`, expected i64"},
        KindCase{"i64", "12.0", "invalid type: floating point `12.0`, expected i64"},
        KindCase{"i64", "1e3", "invalid type: floating point `1000.0`, expected i64"},
        KindCase{"i64", "1.5e-7", "invalid type: floating point `0.00000015`, expected i64"},
        KindCase{"i64", R"("4")", R"(invalid type: string "4", expected i64)"},
        KindCase{"i64", R"("a\"b\nc")", R"(invalid type: string "a\"b\nc", expected i64)"},
        KindCase{"i64", "true", "invalid type: boolean `true`, expected i64"},
        KindCase{"i64", "[]", "invalid type: sequence, expected i64"},
        KindCase{"i64", "{}", "invalid type: map, expected i64"}, KindCase{"u16", "65535", "65535"},
        KindCase{"u16", "65536", "invalid value: integer `65536`, expected u16"},
        KindCase{"u32", "4294967295", "4294967295"},
        KindCase{"u32", "4294967296", "invalid value: integer `4294967296`, expected u32"},
        KindCase{"u32", "-1", "invalid value: integer `-1`, expected u32"},
        KindCase{"u64", "18446744073709551615", "18446744073709551615"},
        KindCase{"u64", "-1", "invalid value: integer `-1`, expected u64"},
        KindCase{"u64", "18446744073709551616", "invalid type: floating point `18446744073709552000.0`, expected u64"},
        KindCase{"f32", "3", "3.0"}, KindCase{"f32", "-9223372036854775808", "-9.223372e+18"},
        KindCase{"f32", "0.1", "0.1"}, KindCase{"f32", "3.4028235e38", "3.4028235e+38"},
        // Beyond FLT_MAX but nearer to it than to 2^128: rounds to FLT_MAX.
        KindCase{"f32", "3.4028235677973362e38", "3.4028235e+38"},
        KindCase{"f32", "-3.4028235677973362e38", "-3.4028235e+38"},
        // From the midpoint on, the nearest f32 would be an infinity, which would not read back.
        KindCase{"f32", "3.4028235677973366e38",
                 "invalid value: floating point `340282356779733660000000000000000000000.0`, expected f32"},
        KindCase{"f32", "1e39",
                 "invalid value: floating point `1000000000000000000000000000000000000000.0`, expected f32"},
        KindCase{"f32", "-1e300", "invalid value: floating point `-1" + std::string(300, '0') + ".0`, expected f32"},
        KindCase{"f32", "null", "invalid type: null, expected f32"}, KindCase{"f64", "1", "1.0"},
        KindCase{"f64", "1e300", "1e+300"}, KindCase{"f64", R"("1")", R"(invalid type: string "1", expected f64)"},
        KindCase{"string?", "null", "null"}, KindCase{"string?", R"("")", R"("")"},
        KindCase{"string?", "5", "invalid type: integer `5`, expected a string"}, KindCase{"[string]", "[]", "[]"},
        KindCase{"[string]", R"(["a",1])", "invalid type: integer `1`, expected a string"},
        KindCase{"[string]", "{}", "invalid type: map, expected a sequence"},
        KindCase{"[string]", "null", "invalid type: null, expected a sequence"}, KindCase{"any", "null", "null"},
        KindCase{"any", R"({"b":[1.5],"a":{}})", R"({"a":{},"b":[1.5]})"}));

// There is no kind here, since these cases are about positions and all read a u32.
struct TextCase {
  std::string text;
  std::string outcome;
};

class JsonKindText : public testing::TestWithParam<TextCase> {};

// The failure wording before the position is the same as for an argument; text mode adds the line
// and column.
TEST_P(JsonKindText, ReportsWhereItStopped) {
  EXPECT_EQ(text_outcome<std::uint32_t>(GetParam().text), GetParam().outcome);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JsonKindText,
    testing::Values(TextCase{"42\n", "42"},
                    TextCase{"\n  -1", "invalid value: integer `-1`, expected u32 at line 2 column 4"},
                    TextCase{"4294967296", "invalid value: integer `4294967296`, expected u32 at line 1 column 10"},
                    TextCase{" 3.0", "invalid type: floating point `3.0`, expected u32 at line 1 column 4"},
                    TextCase{"[1]", "invalid type: sequence, expected u32 at line 1 column 1"},
                    TextCase{"42 43", "trailing characters at line 1 column 4"}));

// Writing and reading are deliberately not symmetric for such floats, so a caller cannot expect
// infinity to survive a round trip.
TEST(JsonKindText, ReadsNonFiniteWrittenFloatsBackAsFailures) {
  // Infinity has no JSON form and is written as null, just like NaN. A plain f32 does not accept
  // null, so reading fails at column 4, the last letter of the literal.
  const std::string written = json::write_compact(std::numeric_limits<float>::infinity());
  EXPECT_EQ(text_outcome<float>(written), "invalid type: null, expected f32 at line 1 column 4");
}

}  // namespace
