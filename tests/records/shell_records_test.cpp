// The shell's records: hit shapes and permission targets read as arguments, and the answers'
// written forms (the one key left out when absent, nulls that are never left out, bare strings).
#include "records/shell_records.h"

#include <gtest/gtest.h>

#include "outcome.h"

namespace {

using records::HitShape;
using records_test::arg_outcome;

// Reads JSON arguments into the shell's records and writes answer records as text, comparing exact
// strings in both directions. For a hit shape the argument is parsed to a generic value,
// json::read_arg turns that into a variant, and the alternative held is flattened to a word and a
// list of numbers; a failure at either stage becomes the outcome instead. Permission targets take
// a similar path through the shared arg_outcome helper. The answer tests start from records built
// in code and parse nothing.
std::string shape_outcome(std::string_view argument) {
  auto value = json::parse(argument);
  if (!value) return "unparsable argument: " + value.error();
  auto read = json::read_arg<HitShape>(*value);
  if (!read) return read.error();
  if (const auto* c = std::get_if<HitShape::Circle>(&read->shape)) {
    return "circle " + json::write_compact(std::vector<double>{c->cx, c->cy, c->r});
  }
  // std::get throws if the variant holds something other than a rectangle, so a further shape
  // would need its own branch before this line.
  const auto& r = std::get<HitShape::Rect>(read->shape);
  // The numbers are written as doubles, which is why an argument of 1 shows up as 1.0 in the
  // expected outcomes.
  return "rect " + json::write_compact(std::vector<double>{r.x, r.y, r.w, r.h});
}

struct ShapeCase {
  std::string argument;
  std::string outcome;
};

class HitShapeArgument : public testing::TestWithParam<ShapeCase> {};

TEST_P(HitShapeArgument, ReadsOrRefuses) {
  EXPECT_EQ(shape_outcome(GetParam().argument), GetParam().outcome) << GetParam().argument;
}

// An object may carry its tag at any place, keys the shape does not know are ignored, and the
// first absent field is the one named. In the list form the first element is the tag and the rest
// are positional. Lengths are counted without the tag, so `["rect", 1, 2, 3]` has length 3 and
// `["circle"]` length 0. An empty list has no tag at all and is refused for the missing `kind`.
// Tags are compared with case, and a number in quotes is not converted.
INSTANTIATE_TEST_SUITE_P(
    Cases, HitShapeArgument,
    testing::Values(
        ShapeCase{R"({"kind":"circle","cx":10,"cy":20,"r":5})", "circle [10.0,20.0,5.0]"},
        ShapeCase{R"({"kind":"circle","cx":10.5,"cy":20,"r":5})", "circle [10.5,20.0,5.0]"},
        ShapeCase{R"({"cx":1,"cy":2,"r":3,"kind":"circle"})", "circle [1.0,2.0,3.0]"},
        ShapeCase{R"({"kind":"rect","x":-1,"y":0,"w":1e300,"h":4})", "rect [-1.0,0.0,1e+300,4.0]"},
        ShapeCase{R"({"kind":"circle","cx":1,"cy":2,"r":3,"label":"avatar"})", "circle [1.0,2.0,3.0]"},
        ShapeCase{R"({"kind":"rect","x":1,"y":2,"w":3})", "missing field `h`"},
        ShapeCase{R"({"kind":"rect"})", "missing field `x`"},
        ShapeCase{R"({"x":1,"y":2,"w":3,"h":4})", "missing field `kind`"},
        ShapeCase{R"({"kind":"circle","cx":"10","cy":2,"r":3})", R"(invalid type: string "10", expected f64)"},
        ShapeCase{R"({"kind":"circle","cx":null,"cy":2,"r":3})", "invalid type: null, expected f64"},
        ShapeCase{R"({"kind":"square","x":1})", "unknown variant `square`, expected `circle` or `rect`"},
        ShapeCase{R"({"kind":"Circle"})", "unknown variant `Circle`, expected `circle` or `rect`"},
        ShapeCase{R"({"kind":5})", "invalid type: integer `5`, expected variant identifier"},
        ShapeCase{R"(["circle", 10, 20, 5])", "circle [10.0,20.0,5.0]"},
        ShapeCase{R"(["rect", 1, 2, 3, 4])", "rect [1.0,2.0,3.0,4.0]"},
        ShapeCase{R"(["rect", 1, 2, 3])", "invalid length 3, expected struct variant HitShape::Rect with 4 elements"},
        ShapeCase{R"(["circle"])", "invalid length 0, expected struct variant HitShape::Circle with 3 elements"},
        ShapeCase{R"(["circle", 1, 2, 3, 4])", "invalid length 4, expected 3 elements in sequence"},
        ShapeCase{R"([])", "missing field `kind`"},
        ShapeCase{R"([1, 2, 3])", "invalid type: integer `1`, expected variant identifier"},
        ShapeCase{R"("circle")", R"(invalid type: string "circle", expected internally tagged enum HitShape)"},
        ShapeCase{"null", "invalid type: null, expected internally tagged enum HitShape"},
        ShapeCase{"7", "invalid type: integer `7`, expected internally tagged enum HitShape"}));

// The first element is a complete circle, yet the caller gets no partial list.
TEST(HitShapeArgument, OneBadElementFailsTheWholeList) {
  auto shapes = json::parse(R"([{"kind":"circle","cx":1,"cy":2,"r":3},{"kind":"rect","x":1}])");
  ASSERT_TRUE(shapes);
  auto read = json::read_arg<std::vector<HitShape>>(*shapes);
  ASSERT_FALSE(read);
  // The rectangle has only `x`, so `y` is the first field found missing. The text gives neither
  // element index nor position, as the generic value being read reports none here.
  EXPECT_EQ(read.error(), "missing field `y`");
}

// This has to read from text: json::parse keeps only the later of two equal keys, so a duplicate
// would be gone before json::read_arg could see it.
TEST(HitShapeText, RefusesATagGivenTwice) {
  auto read = json::read_text<HitShape>(R"({"kind":"circle","kind":"rect"})");
  ASSERT_FALSE(read);
  // Column 23 is the closing quote of the second `"kind"`: the brace, the first key, the colon,
  // `"circle"` and the comma take up 17 characters, and the second key takes six more. The failure
  // thus comes before the second tag's value is read.
  EXPECT_EQ(read.error(), "duplicate field `kind` at line 1 column 23");
}

struct TargetCase {
  std::string argument;
  std::string outcome;
};

class PermissionTargetArgument : public testing::TestWithParam<TargetCase> {};

TEST_P(PermissionTargetArgument, ReadsOrRefuses) {
  // arg_outcome writes the target back as JSON, so accepted cases expect a quoted name and refused
  // ones the bare failure text.
  EXPECT_EQ(arg_outcome<records::PermissionSettingsTarget>(GetParam().argument), GetParam().outcome);
}

// The common end of the unknown-name refusals. Three choices are listed after `one of`, whereas
// the two hit shapes are joined with `or`.
const std::string kTargets = "expected one of `microphone`, `accessibility`, `pasteAutomation`";

// A target may be a bare string or an object with one key whose value is null; both are written
// back as the string. The key's value must be null, so 1 is refused even under a known name.
// Objects with no key or two keys fail on the number of keys, even where both names are valid.
INSTANTIATE_TEST_SUITE_P(
    Cases, PermissionTargetArgument,
    testing::Values(TargetCase{R"("pasteAutomation")", R"("pasteAutomation")"},
                    TargetCase{R"({"pasteAutomation": null})", R"("pasteAutomation")"},
                    TargetCase{R"("microphone")", R"("microphone")"},
                    TargetCase{R"("PasteAutomation")", "unknown variant `PasteAutomation`, " + kTargets},
                    TargetCase{R"({"camera": null})", "unknown variant `camera`, " + kTargets},
                    TargetCase{R"({"pasteAutomation": 1})", "invalid type: integer `1`, expected unit"},
                    TargetCase{R"({})", "invalid value: map, expected map with a single key"},
                    TargetCase{R"({"microphone": null, "accessibility": null})",
                               "invalid value: map, expected map with a single key"},
                    TargetCase{"7", "invalid type: integer `7`, expected string or map"},
                    TargetCase{"null", "invalid type: null, expected string or map"},
                    TargetCase{R"(["microphone"])", "invalid type: sequence, expected string or map"}));

TEST(ShellAnswers, LeavesOutAnAbsentStatusCodeOnly) {
  // The empty code and the absent status code sit side by side on purpose: the first is written as
  // `""`, and only the second drops its key.
  records::DiagnosticItem item{"api", "API", "failed", "m", "d", "", std::nullopt};
  EXPECT_EQ(json::write_compact(item),
            R"({"id":"api","label":"API","status":"failed","message":"m","detail":"d","code":""})");
  item.code = "refused";
  item.status_code = 503;
  EXPECT_EQ(
      json::write_compact(item),
      R"({"id":"api","label":"API","status":"failed","message":"m","detail":"d","code":"refused","statusCode":503})");
  // The report takes the item as it stands now, with the code and status set above, so those
  // assignments must come before this line.
  records::DiagnosticsReport report{"2025-03-01T08:05:09Z", "failed", "No connection.", {item}};
  EXPECT_EQ(
      records::serialize_diagnostics_report(report),
      R"({"checkedAt":"2025-03-01T08:05:09Z","summary":"failed","message":"No connection.","items":[)"
      R"({"id":"api","label":"API","status":"failed","message":"m","detail":"d","code":"refused","statusCode":503}]})");
}

// `info` and `error` are written in each of the three answers, as null when empty, so a reader can
// rely on both keys and use `kind` to see which one is filled.
TEST(ShellAnswers, WritesEveryShapeOfAnUpdateCheck) {
  using records::UpdateCheckKind;
  EXPECT_EQ(records::serialize_update_check_result({UpdateCheckKind::up_to_date, std::nullopt, std::nullopt}),
            R"({"kind":"upToDate","info":null,"error":null})");
  EXPECT_EQ(records::serialize_update_check_result({UpdateCheckKind::failed, std::nullopt, "timed out"}),
            R"({"kind":"failed","info":null,"error":"timed out"})");
  // Empty date and notes are ordinary strings and stay `""`; they do not turn into null.
  records::UpdateInfo info{"0.4.0", "0.3.57", "", ""};
  EXPECT_EQ(
      records::serialize_update_check_result({UpdateCheckKind::available, info, std::nullopt}),
      R"({"kind":"available","info":{"version":"0.4.0","currentVersion":"0.3.57","pubDate":"","notes":""},"error":null})");
}

TEST(ShellAnswers, WritesFixedAndBareAnswers) {
  // An empty initialiser leaves the record at its defaults, so this also pins down the default
  // status of each permission.
  EXPECT_EQ(records::serialize_permission_statuses({}),
            R"({"microphone":"not-determined","accessibility":"not-required","pasteAutomation":"not-verified"})");
  // The answer is a JSON string with its quotes, not an object, and the name is the camel-case
  // form of the enumerator.
  EXPECT_EQ(records::serialize_launch_at_login_status(records::LaunchAtLoginStatus::disabled_by_windows),
            R"("disabledByWindows")");
  EXPECT_EQ(records::serialize_launch_at_login_status(records::LaunchAtLoginStatus::needs_applications_folder),
            R"("needsApplicationsFolder")");
  EXPECT_EQ(records::serialize_data_locations({"/h/history.db", "/m", "/w", "/c"}),
            R"({"historyDb":"/h/history.db","modelsRoot":"/m","workDir":"/w","cacheDir":"/c"})");
}

}  // namespace
