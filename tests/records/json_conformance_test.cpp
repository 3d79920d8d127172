// The JSON reader against the classes of a conformance suite: texts every reader must accept and
// texts every reader must refuse. Only acceptance is checked here; the exact failure texts are in
// json_text_test.cpp.
#include <gtest/gtest.h>

#include "records/json.h"

namespace {

using namespace std::string_literals;

// The text is a std::string because some cases contain NUL bytes, which a plain C string could not
// carry. The label is printed when a case fails, as the text itself may be unprintable.
struct Conformance {
  const char* what;
  std::string text;
};

// Acceptance and refusal are separate suites, so a case states its expectation by the table it
// stands in and needs no flag.
class MustAccept : public testing::TestWithParam<Conformance> {};
class MustRefuse : public testing::TestWithParam<Conformance> {};

// The streamed message is evaluated only when the expectation fails, so error() is not called on a
// result that holds a value.
TEST_P(MustAccept, Parses) {
  auto value = json::parse(GetParam().text);
  EXPECT_TRUE(value) << GetParam().what << ": " << value.error();
}

// Here the message dereferences the value, which is valid because it is evaluated only if the
// parse succeeded. It shows what the reader took the bad text for.
TEST_P(MustRefuse, Fails) {
  auto value = json::parse(GetParam().text);
  EXPECT_FALSE(value) << GetParam().what << " was read as " << json::write_compact(*value);
}

// A text may be any single value, not just an array or object. An escaped NUL is accepted here,
// while a raw NUL byte in a string is refused below. The 100 nested arrays must pass and the 200
// below must not; the exact limit between them is left open.
INSTANTIATE_TEST_SUITE_P(
    Cases, MustAccept,
    testing::Values(Conformance{"empty array", "[]"}, Conformance{"empty object", "{}"},
                    Conformance{"lone string", "\"a\""}, Conformance{"lone zero", "0"},
                    Conformance{"negative zero", "-0"}, Conformance{"exponent", "1e5"},
                    Conformance{"signed upper exponent", "1E+2"}, Conformance{"fraction and exponent", "-1.5e-3"},
                    Conformance{"surrounding white space", " \t\r\n[1]\n "},
                    Conformance{"literals", "[true,false,null]"}, Conformance{"escapes", R"(["\"\\\/\b\f\n\r\t"])"},
                    Conformance{"unicode escape", R"("\u00e9")"}, Conformance{"surrogate pair", R"("\ud83d\ude00")"},
                    Conformance{"escaped NUL", R"("\u0000")"},
                    Conformance{"raw UTF-8", "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\""},
                    Conformance{"nested", R"({"a":[1,{"b":null}],"c":{}})"}, Conformance{"empty key", R"({"":1})"},
                    Conformance{"deep but within the limit", std::string(100, '[') + std::string(100, ']')}));

// The s suffix keeps the bytes after a NUL: without it "123\0" would shrink to the valid text 123
// and the case would fail. The byte-order mark is split from its digit because a hexadecimal
// escape would otherwise swallow the 1. Among the strings, C0 AF is a two-byte form of the slash,
// which needs only one byte, ED A0 80 encodes the surrogate U+D800, and E2 82 lacks the third byte
// its lead byte announces.
INSTANTIATE_TEST_SUITE_P(
    Cases, MustRefuse,
    testing::Values(
        // Trailing bytes, a NUL byte included: nothing may follow the value.
        Conformance{"number then NUL", "123\0"s}, Conformance{"number, NUL, garbage", "123\0abc"s},
        Conformance{"string then NUL", "\"a\"\0"s}, Conformance{"array then NUL", "[1]\0"s},
        Conformance{"NUL inside an array", "[1\0]"s}, Conformance{"lone NUL", "\0"s},
        Conformance{"NUL inside a string", "\"a\0b\""s}, Conformance{"second value", "[1] [2]"},
        Conformance{"trailing letter", "[1]x"}, Conformance{"extra close", "{}}"},
        // Numbers.
        Conformance{"leading zero", "01"}, Conformance{"bare point", "1."}, Conformance{"point first", ".1"},
        Conformance{"plus sign", "+1"}, Conformance{"lone minus", "-"}, Conformance{"empty exponent", "1e"},
        Conformance{"hexadecimal", "0x10"}, Conformance{"NaN", "NaN"}, Conformance{"Infinity", "-Infinity"},
        // Structure.
        Conformance{"empty text", ""}, Conformance{"white space only", "  "}, Conformance{"trailing comma", "[1,]"},
        Conformance{"object trailing comma", R"({"a":1,})"}, Conformance{"missing comma", "[1 2]"},
        Conformance{"single quotes", "{'a':1}"}, Conformance{"missing colon", R"({"a" 1})"},
        Conformance{"bare key", "{a:1}"}, Conformance{"unclosed array", "["}, Conformance{"lone close", "]"},
        Conformance{"comment", "/* c */ 1"}, Conformance{"line comment", "1 // c"},
        Conformance{"byte-order mark",
                    "\xEF\xBB\xBF"
                    "1"},
        Conformance{"too deep", std::string(200, '[') + std::string(200, ']')},
        // Literals.
        Conformance{"cut literal", "tru"}, Conformance{"capital literal", "True"}, Conformance{"cut null", "nul"},
        // Strings.
        Conformance{"unknown escape", R"("\x")"}, Conformance{"short unicode escape", R"("\u12")"},
        Conformance{"raw tab", "\"a\tb\""}, Conformance{"raw line feed", "\"a\nb\""},
        Conformance{"lone high surrogate", R"("\ud800")"}, Conformance{"lone low surrogate", R"("\udc00")"},
        Conformance{"invalid byte", "\"\xFF\""}, Conformance{"overlong form", "\"\xC0\xAF\""},
        Conformance{"encoded surrogate", "\"\xED\xA0\x80\""}, Conformance{"cut sequence", "\"\xE2\x82\""},
        Conformance{"unclosed string", "\"abc"}));

}  // namespace
