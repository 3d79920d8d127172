// The capture records: the clipboard marker and sound cue arguments, and answers whose absent
// values are written as null and never left out.
#include "records/capture_records.h"

#include <gtest/gtest.h>

#include <cmath>

#include "outcome.h"

namespace {

using records::ClipboardMarker;
using records_test::arg_outcome;

// One string holds either result: a readable argument is compared with the value written back as
// compact JSON, a refused one with its exact failure text. Changing the wording of a failure
// therefore breaks a case just as a changed value does.
struct ArgCase {
  std::string argument;
  std::string outcome;
};

// The fixture is empty and exists to give this table its own suite name; the sound cue table
// reuses ArgCase under another one.
class ClipboardMarkerArgument : public testing::TestWithParam<ArgCase> {};

TEST_P(ClipboardMarkerArgument, ReadsOrRefuses) {
  EXPECT_EQ(arg_outcome<std::optional<ClipboardMarker>>(GetParam().argument), GetParam().outcome);
}

// Serves as input and as expected output. The positional form and the object with reordered or
// additional keys must both come back in exactly this form, kind before signature.
const std::string kMarker = R"({"kind":"text","signature":"2b632b3c51fe3c6b"})";

// The argument is read as an optional, which is why null is accepted here. The positional form
// needs exactly two elements: with none or one the failure names the struct and its size, while
// with three the two members are read first and the leftover element is reported.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClipboardMarkerArgument,
    testing::Values(ArgCase{kMarker, kMarker}, ArgCase{R"(["text", "2b632b3c51fe3c6b"])", kMarker},
                    ArgCase{R"({"signature":"2b632b3c51fe3c6b","kind":"text","extra":[1]})", kMarker},
                    ArgCase{"null", "null"}, ArgCase{R"({"kind":"text"})", "missing field `signature`"},
                    ArgCase{R"(["text","a","b"])", "invalid length 3, expected fewer elements in array"},
                    ArgCase{R"([])", "invalid length 0, expected struct ClipboardMarker with 2 elements"},
                    ArgCase{R"(["text"])", "invalid length 1, expected struct ClipboardMarker with 2 elements"},
                    ArgCase{R"([1,"a"])", "invalid type: integer `1`, expected a string"},
                    ArgCase{R"("text")", R"(invalid type: string "text", expected struct ClipboardMarker)"}));

class SoundCueArgument : public testing::TestWithParam<ArgCase> {};

TEST_P(SoundCueArgument, ReadsOrRefuses) {
  EXPECT_EQ(arg_outcome<records::SoundCue>(GetParam().argument), GetParam().outcome);
}

// A cue may be a bare string or a map from the variant name to null, and both are written back as
// the bare string. Variant names match by exact case, so "Stop" is refused although "stop" is
// known.
INSTANTIATE_TEST_SUITE_P(
    Cases, SoundCueArgument,
    testing::Values(ArgCase{R"("start")", R"("start")"}, ArgCase{R"({"stop": null})", R"("stop")"},
                    ArgCase{R"("error")", R"("error")"},
                    ArgCase{R"("Stop")", "unknown variant `Stop`, expected one of `start`, `stop`, `success`, `error`"},
                    ArgCase{"true", "invalid type: boolean `true`, expected string or map"}));

TEST(CaptureAnswers, WritesAbsentValuesAsNull) {
  EXPECT_EQ(records::serialize_recording_started({1700000000000, 48000, std::nullopt, true}),
            R"({"startedAt":1700000000000,"sampleRate":48000,"deviceName":null,"requestedDeviceMissing":true})");
  EXPECT_EQ(records::serialize_input_devices({}), R"({"defaultName":null,"devices":[]})");
  EXPECT_EQ(records::serialize_input_devices({"Mic", {"Mic", "USB \"Pro\""}}),
            R"({"defaultName":"Mic","devices":["Mic","USB \"Pro\""]})");
}

TEST(CaptureAnswers, WritesTheResults) {
  // A default-constructed result already means a successful copy through the clipboard.
  EXPECT_EQ(records::serialize_copy_result({}), R"({"copied":true,"method":"clipboard"})");
  EXPECT_EQ(records::serialize_paste_result({false, false, "clipboard-changed-kept"}),
            R"({"pasted":false,"copied":false,"method":"clipboard-changed-kept"})");
  // This is 2^64 - 1. Passing it through a double would round it to 18446744073709551616, so the
  // digits must come from the integer itself.
  EXPECT_EQ(records::serialize_prune_result({18446744073709551615ull}), R"({"deleted":18446744073709551615})");
  EXPECT_EQ(records::serialize_clipboard_marker({"empty", "0"}), R"({"kind":"empty","signature":"0"})");
  records::RecordingResult result{"UklGRg==", "audio/wav", 1700000000000, json::U128{1500}};
  EXPECT_EQ(records::serialize_recording_result(result),
            R"({"audioBase64":"UklGRg==","mimeType":"audio/wav","startedAt":1700000000000,"durationMs":1500})");
}

TEST(CaptureAnswers, WritesLevelsAsShortestFloats) {
  // Floats must be written with the fewest digits that read back as the same float: widening 0.1f
  // to double first would give 0.10000000149011612. Whole values keep their ".0", and NaN becomes
  // null because JSON has no form for it.
  records::AudioLevels levels{{0.1f, 0.0f, 1.0f, 0.25f, std::nanf(""), 0.3333333f, 0.7f}};
  EXPECT_EQ(records::serialize_audio_levels(levels), R"({"bands":[0.1,0.0,1.0,0.25,null,0.3333333,0.7]})");
}

}  // namespace
