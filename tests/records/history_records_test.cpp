// The history records: the `session` argument of save_session in its object and positional forms,
// the listing's written form, and the summary column read back from text.
#include "records/history_records.h"

#include <gtest/gtest.h>

#include "outcome.h"

namespace {

using records::LegacySummary;
using records::LocalSession;
using records_test::arg_outcome;
using records_test::text_outcome;

// The written form lists the members in declaration order and shows both optional ones as null.
// Several differently shaped arguments below must all come back as this same text.
const std::string kFullWritten =
    R"({"id":"s1","title":"Note","mode":"raw","language":"en","privacyMode":"local-only",)"
    R"("provider":"local-whisper","createdAt":"2025-03-01T08:05:09.042Z","durationSeconds":4,)"
    R"("wordCount":9,"rawText":null,"text":"Buy milk.","summary":null})";

// The members every case shares, given in an order other than the declaration order.
const std::string kRequired =
    R"("text":"Buy milk.","wordCount":9,"durationSeconds":4,"createdAt":"2025-03-01T08:05:09.042Z",)"
    R"("provider":"local-whisper","privacyMode":"local-only","language":"en","mode":"raw","title":"Note")";

// The positional form of the same session, without its brackets so that cases can append to it.
// Position decides the member, so the absent rawText and summary need explicit nulls in places 10
// and 12.
const std::string kTwelve =
    R"("s1","Note","raw","en","local-only","local-whisper","2025-03-01T08:05:09.042Z",4,9,null,"Buy milk.",null)";

// The name becomes part of the test's name, so it must be unique in the table and use only
// letters, digits and underscores. The outcome is the session written back or the failure text.
struct SessionCase {
  std::string name;
  std::string argument;
  std::string outcome;
};

class SessionArgument : public testing::TestWithParam<SessionCase> {};

// Arguments carry no position in their failures, unlike the summary column further down, which is
// read from text.
TEST_P(SessionArgument, ReadsOrRefuses) {
  EXPECT_EQ(arg_outcome<LocalSession>(GetParam().argument), GetParam().outcome);
}

// Present members are read before absent ones are looked for, so {"durationSeconds":"4"} reports
// the wrong type and not the absent id. Absent members are then reported in declaration order:
// cutting the title off kRequired leaves id and title absent, and id is named. A repeated key does
// not fail in this mode, the later value wins: 4.0 appended after kRequired replaces its 4 and is
// refused. 9223372036854775808 is 2^63, one above the i64 maximum. Reading checks types and ranges
// only, so negative durations, empty strings and a createdAt of "c" are not themselves refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, SessionArgument,
    testing::Values(
        SessionCase{"without_raw_text_and_summary", "{\"id\":\"s1\"," + kRequired + "}", kFullWritten},
        SessionCase{"empty_raw_text_is_kept", "{\"id\":\"s1\",\"rawText\":\"\"," + kRequired + "}",
                    R"({"id":"s1","title":"Note","mode":"raw","language":"en","privacyMode":"local-only",)"
                    R"("provider":"local-whisper","createdAt":"2025-03-01T08:05:09.042Z","durationSeconds":4,)"
                    R"("wordCount":9,"rawText":"","text":"Buy milk.","summary":null})"},
        SessionCase{"additional_keys_are_dropped",
                    "{\"id\":\"s1\",\"extra\":{\"deep\":[1,{\"x\":null}]},\"Zed\":1," + kRequired + "}", kFullWritten},
        SessionCase{"twelve_element_array", "[" + kTwelve + "]", kFullWritten},
        SessionCase{"eleven_element_array", R"(["s1","Note","raw","en","local-only","local-whisper","c",4,9,null,"t"])",
                    "invalid length 11, expected struct LocalSession with 12 elements"},
        SessionCase{"thirteen_element_array", "[" + kTwelve + ",true]",
                    "invalid length 13, expected fewer elements in array"},
        SessionCase{"two_strings", R"(["a","b"])", "invalid length 2, expected struct LocalSession with 12 elements"},
        SessionCase{"empty_array", "[]", "invalid length 0, expected struct LocalSession with 12 elements"},
        SessionCase{"null", "null", "invalid type: null, expected struct LocalSession"},
        SessionCase{"string", R"("s1")", R"(invalid type: string "s1", expected struct LocalSession)"},
        SessionCase{"duration_as_float", "{\"id\":\"s1\"," + kRequired + ",\"durationSeconds\":4.0}",
                    "invalid type: floating point `4.0`, expected i64"},
        SessionCase{"duration_as_string", R"({"durationSeconds":"4"})", R"(invalid type: string "4", expected i64)"},
        SessionCase{"duration_above_range", R"({"durationSeconds":9223372036854775808})",
                    "invalid value: integer `9223372036854775808`, expected i64"},
        SessionCase{"negative_duration_is_kept",
                    R"({"id":"s1","title":"","mode":"","language":"","privacyMode":"","provider":"",)"
                    R"("createdAt":"","durationSeconds":-4,"wordCount":0,"text":""})",
                    R"({"id":"s1","title":"","mode":"","language":"","privacyMode":"","provider":"",)"
                    R"("createdAt":"","durationSeconds":-4,"wordCount":0,"rawText":null,"text":"","summary":null})"},
        // Members are read in ascending key order, so `id` fails before `title`.
        SessionCase{"first_wrong_member_in_key_order", R"({"title":5,"id":7})",
                    "invalid type: integer `7`, expected a string"},
        SessionCase{"missing_fields_in_declaration_order",
                    "{" + kRequired.substr(0, kRequired.rfind(",\"title\"")) + "}", "missing field `id`"},
        SessionCase{"key_differing_in_case_is_unknown", "{\"ID\":\"s1\"," + kRequired + "}", "missing field `id`"},
        SessionCase{"missing_text",
                    R"({"id":"s1","title":"Note","mode":"raw","language":"en",)"
                    R"("privacyMode":"local-only","provider":"p","createdAt":"c",)"
                    R"("durationSeconds":4,"wordCount":9})",
                    "missing field `text`"},
        SessionCase{"raw_text_of_wrong_type", R"({"rawText":5})", "invalid type: integer `5`, expected a string"},
        SessionCase{"summary_as_number", "{\"id\":\"s1\",\"summary\":5," + kRequired + "}",
                    "invalid type: integer `5`, expected struct LegacySummary"},
        SessionCase{
            "summary_without_questions",
            "{\"id\":\"s1\",\"summary\":{\"summary\":\"s\",\"decisions\":[],\"actionItems\":[]}," + kRequired + "}",
            "missing field `questions`"},
        SessionCase{"summary_decision_is_number",
                    "{\"id\":\"s1\",\"summary\":{\"summary\":\"s\",\"decisions\":[1],\"actionItems\":[],"
                    "\"questions\":[]}," +
                        kRequired + "}",
                    "invalid type: integer `1`, expected a string"},
        SessionCase{"summary_list_is_string",
                    "{\"id\":\"s1\",\"summary\":{\"summary\":\"s\",\"decisions\":\"a\",\"actionItems\":[],"
                    "\"questions\":[]}," +
                        kRequired + "}",
                    R"(invalid type: string "a", expected a sequence)"},
        SessionCase{"summary_as_short_array", "{\"id\":\"s1\",\"summary\":[\"s\",[]]," + kRequired + "}",
                    "invalid length 2, expected struct LegacySummary with 4 elements"},
        SessionCase{"summary_as_long_array", "{\"id\":\"s1\",\"summary\":[\"s\",[],[],[],[]]," + kRequired + "}",
                    "invalid length 5, expected fewer elements in array"}),
    [](const testing::TestParamInfo<SessionCase>& info) { return info.param.name; });

// Searches for fragments instead of comparing the whole text, since the members left at their
// defaults do not matter here.
TEST(LocalSessionWriter, WritesTheSummaryAsANestedObject) {
  LocalSession session;
  session.id = "s1";
  session.raw_text = "raw";
  // The initializer order is summary, decisions, actionItems, questions, the same order that the
  // positional form of a summary uses.
  session.summary = LegacySummary{"Hi", {"a"}, {}, {}};
  const std::string text = records::serialize_local_session(session);
  EXPECT_NE(text.find(R"("rawText":"raw")"), std::string::npos) << text;
  // The two closing braces end the summary and then the session, so this also proves that the
  // summary is written last and as an object, not as a quoted string.
  EXPECT_NE(text.find(R"("summary":{"summary":"Hi","decisions":["a"],"actionItems":[],"questions":[]}})"),
            std::string::npos)
      << text;
}

TEST(LocalSessionWriter, ListsSessionsAsOneArray) {
  EXPECT_EQ(json::write_compact(std::vector<LocalSession>{}), "[]");
  // Reading the positional form yields a complete session without setting twelve members by hand,
  // and ties this test to the same expected text as the argument cases.
  const auto session = json::read_arg<LocalSession>(*json::parse("[" + kTwelve + "]"));
  // A session that could not be read must end the test here, because the next statement
  // dereferences it. The failure text is printed for the diagnosis.
  ASSERT_TRUE(session) << session.error();
  // Two copies are enough to show the separator: one comma, no white space, and none after the
  // last element.
  EXPECT_EQ(json::write_compact(std::vector<LocalSession>(2, *session)), "[" + kFullWritten + "," + kFullWritten + "]");
}

// The standalone writer must give the same text that the session writer nests. Empty lists are
// written as [] and not as null or left out.
TEST(LegacySummaryWriter, WritesTheCompactForm) {
  EXPECT_EQ(records::serialize_legacy_summary(LegacySummary{"Hi", {"a"}, {}, {}}),
            R"({"summary":"Hi","decisions":["a"],"actionItems":[],"questions":[]})");
}

// The text is the stored column exactly as given, so cases may contain white space, line breaks or
// no JSON at all.
struct ColumnCase {
  std::string text;
  std::string outcome;
};

class SummaryColumn : public testing::TestWithParam<ColumnCase> {};

// Calls the column's own reader instead of text_outcome, then folds its result into one string:
// the summary written back compactly, or the error with its position.
TEST_P(SummaryColumn, ReadsOrRefuses) {
  auto read = records::deserialize_legacy_summary(GetParam().text);
  EXPECT_EQ(read ? json::write_compact(*read) : read.error(), GetParam().outcome);
}

// The text is 68 characters long. The case that appends a space and a second copy relies on this:
// the copy starts at column 70, where the trailing characters are reported. Changing this string
// changes that column.
const std::string kSummary = R"({"summary":"S","decisions":["d"],"actionItems":[],"questions":["q"]})";

// Text is stricter than an argument about repeated keys: a second summary is refused at column 24,
// the end of its key, before its value is read, while unknown keys may repeat. A fifth array
// element is also worded differently here, as trailing characters at column 15 where that element
// begins. White space around the value is allowed. Empty text fails at column 0 because nothing
// was consumed, and "not json" fails at column 2, where the o does not continue the literal null.
INSTANTIATE_TEST_SUITE_P(
    Cases, SummaryColumn,
    testing::Values(
        ColumnCase{kSummary, kSummary}, ColumnCase{kSummary + "\n", kSummary},
        ColumnCase{R"(  ["S", ["d"], [], ["q"]] )", kSummary},
        ColumnCase{
            R"({"questions":["q"],"unknown":1,"unknown":{"a":[[[]]]},"actionItems":[],"decisions":["d"],"summary":"S"})",
            kSummary},
        ColumnCase{"not json", "expected ident at line 1 column 2"},
        ColumnCase{"", "EOF while parsing a value at line 1 column 0"},
        ColumnCase{R"({"summary":"S","actionItems":[],"questions":[]})",
                   "missing field `decisions` at line 1 column 47"},
        ColumnCase{R"({"summary":"S","summary":"T"})", "duplicate field `summary` at line 1 column 24"},
        ColumnCase{kSummary + " " + kSummary, "trailing characters at line 1 column 70"},
        ColumnCase{R"(["S",[],[],[],[]])", "trailing characters at line 1 column 15"},
        ColumnCase{R"(["S",[]])", "invalid length 2, expected struct LegacySummary with 4 elements at line 1 column 8"},
        ColumnCase{R"("S")", R"(invalid type: string "S", expected struct LegacySummary at line 1 column 3)"},
        ColumnCase{"{\n  \"summary\": 5\n}", "invalid type: integer `5`, expected a string at line 2 column 14"}));

}  // namespace
