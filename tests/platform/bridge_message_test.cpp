// The command bridge's wire form: what a page may post, what reaches the dispatcher, and replies that
// the page can always parse.
#include "platform/linux/bridge_message.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace platform::linux_backend {
namespace {

// `args_json` is compared as exact text, so a parser that rebuilt the JSON and thereby changed
// spacing, key order or number form would fail.
struct ParseCase {
  std::string text;
  std::string cmd;
  std::string args_json;
  bool bytes_payload = false;
};

class ParseBridgeMessage : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseBridgeMessage, KeepsTheArgumentsText) {
  auto message = parse_bridge_message(GetParam().text);
  // Stops the case on a refusal, since the lines below read the parsed message.
  ASSERT_TRUE(message.ok()) << message.error();
  EXPECT_EQ(message->cmd, GetParam().cmd);
  EXPECT_EQ(message->args_json, GetParam().args_json);
  EXPECT_EQ(message->bytes_payload, GetParam().bytes_payload);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, ParseBridgeMessage,
    ::testing::Values(ParseCase{R"({"cmd":"start_dictation"})", "start_dictation", "{}"},
                      ParseCase{R"({"cmd":"copy_text","args":{"text":"a, b}"}})", "copy_text", R"({"text":"a, b}"})"},
                      // Order and repeated keys stay for the command layer to judge.
                      ParseCase{R"({"args":{"b":1,"a":2,"a":3},"cmd":"x"})", "x", R"({"b":1,"a":2,"a":3})"},
                      ParseCase{" { \"cmd\" : \"x\" , \"args\" : [1, {\"k\": [\"]\"]}] } ", "x",
                                R"([1, {"k": ["]"]}])"},
                      ParseCase{R"({"cmd":"x","args":null})", "x", "null"},
                      ParseCase{R"({"cmd":"x","args":"te\"xt"})", "x", R"("te\"xt")"},
                      ParseCase{R"({"cmd":"x","args":-1.5e3})", "x", "-1.5e3"},
                      ParseCase{R"({"c\u006dd":"esc\u0061ped","extra":{"cmd":"no"}})", "escaped", "{}"},
                      ParseCase{R"({"cmd":"x","raw":"bytes\n"})", "x", "bytes\n", true},
                      ParseCase{R"({"cmd":"Start_Dictation ","args":{}})", "Start_Dictation ", "{}"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// `cmd` must be a string and appear once at the top level of an object. `args` may not repeat or
// stand beside `raw`, and `raw` must be a string. Nothing but white space may follow the object.
TEST(ParseBridgeMessage, RefusesWhatIsNotOneCommand) {
  const std::vector<std::string> refused = {
      "",
      "start_dictation",
      R"(["cmd","x"])",
      R"({"args":{}})",
      R"({"cmd":42})",
      R"({"cmd":null})",
      R"({"cmd":"x","cmd":"y"})",
      R"({"cmd":"x","args":{},"args":{}})",
      R"({"cmd":"x","args":{},"raw":"t"})",
      R"({"cmd":"x","raw":7})",
      R"({"cmd":"x","args":{})",
      R"({"cmd":"x"} trailing)",
      "{\"cmd\":\"x\xff\"}",
      // The lexer stops at a NUL byte; the message goes on, and what follows is refused all the same.
      std::string(R"({"cmd":"x"})") + '\0',
      std::string(R"({"cmd":"x"})") + '\0' + R"({"cmd":"y"})",
      std::string(R"({"cmd":"x"} )") + '\0' + " ",
      std::string(R"({"cmd":"x","args":{}})") + '\0' + "junk",
      std::string(R"({"cmd":"x")") + '\0' + "}",
  };
  for (const auto& text : refused) EXPECT_FALSE(parse_bridge_message(text).ok()) << text;
}

// The limit is 64 bytes, not counting the dots. The euro sign takes three bytes: after 63 letters
// it would end at byte 66, so the cut falls back to 63, while after 61 letters it ends exactly at
// 64 and stays.
TEST(ShownId, ShortIdsWholeLongOnesCutBeforeACharacter) {
  const std::string sixty_four(64, 'a');
  struct Case {
    std::string id;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"no_such_command", "no_such_command"},
      {"", ""},
      {sixty_four, sixty_four},
      {sixty_four + "b", sixty_four + "..."},
      {std::string(10'000'000, 'x'), std::string(64, 'x') + "..."},
      // A character that would not fit whole is left out rather than cut.
      {std::string(63, 'a') + "\xE2\x82\xAC" + "tail", std::string(63, 'a') + "..."},
      {std::string(61, 'a') + "\xE2\x82\xAC" + "tail", std::string(61, 'a') + "\xE2\x82\xAC" + "..."},
  };
  // Prints the length instead of the id, as one id is ten million characters long.
  for (const auto& c : cases) EXPECT_EQ(shown_id(c.id), c.shown) << c.id.size();
}

// The size is rounded up to whole units of 1,048,576 bytes, so one byte over 3 MB reads as 4 MB
// and never as the limit itself. 500,000,000 bytes are about 476.8 units and read as 477.
TEST(OversizedMessage, SaysHowLargeAndWhatFits) {
  struct Case {
    std::size_t size, limit;
    std::string text;
  };
  const std::vector<Case> cases = {
      {kMaxBridgeMessageBytes + 1, kMaxBridgeMessageBytes, "(294 MB; a request may carry at most 293 MB,"},
      {(3u << 20) + 1, 3u << 20, "(4 MB; a request may carry at most 3 MB,"},
      {500'000'000, kMaxBridgeMessageBytes, "(477 MB; a request may carry at most 293 MB,"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(oversized_message_text(c.size, c.limit),
              "This request is too large for Parlune " + c.text + " enough for a two-hour recording).");
}

TEST(OversizedMessage, TheLimitHoldsTheLongestRecordingWithItsCommand) {
  // Two hours at 32,000 bytes a second after the 44-byte header: 230,400,044 bytes, 307,200,060 in base64.
  const std::string envelope =
      R"({"cmd":"transcribe_quiren","args":{"audioBase64":"","modelId":"large-v3-turbo-q5_0","language":"en",)"
      R"("promptTerms":[)" +
      std::string(80 * 100, 'x') + R"(],"mode":"message","source":"microphone","profile":"quality"}})";
  // The envelope leaves `audioBase64` empty and the audio's encoded length is added as a number,
  // which avoids building a text of some 300 MB. The 8,000 filler bytes stand in for a long list
  // of prompt terms.
  EXPECT_GE(kMaxBridgeMessageBytes, 307'200'060u + envelope.size());
}

// A successful answer already holds JSON and is placed in the reply unchanged, so b stays ahead of
// a; an empty one becomes null to keep the reply parseable. A failed answer holds plain text and
// has to be quoted and escaped.
TEST(BridgeReply, ParsesAsTheAnswer) {
  struct Case {
    platform::CommandAnswer answer;
    std::string reply;
  };
  const std::vector<Case> cases = {
      {{true, R"("session-1700000000")"}, R"({"ok":true,"value":"session-1700000000"})"},
      {{true, ""}, R"({"ok":true,"value":null})"},
      {{true, R"({"b":1,"a":2})"}, R"({"ok":true,"value":{"b":1,"a":2}})"},
      {{false, "Command x not found"}, R"({"ok":false,"error":"Command x not found"})"},
      {{false, "say \"no\"\\\n\t\x01"}, R"({"ok":false,"error":"say \"no\"\\\n\t\u0001"})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bridge_reply(c.answer), c.reply);
    EXPECT_TRUE(nlohmann::json::accept(bridge_reply(c.answer))) << c.reply;
  }
}

// Each byte that belongs to no valid character becomes one U+FFFD, written EF BF BD. The cut
// sequence E2 80 therefore gives two of them and the encoded surrogate ED A0 80 gives three.
TEST(JsonString, ReplacesInvalidUtf8AndKeepsValidText) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"non-macOS \xE2\x80\x94 no-op", "\"non-macOS \xE2\x80\x94 no-op\""},
      {"\xF0\x9F\x8E\xA4", "\"\xF0\x9F\x8E\xA4\""},
      {"bad \xFF end", "\"bad \xEF\xBF\xBD end\""},
      {"cut \xE2\x80", "\"cut \xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"surrogate \xED\xA0\x80", "\"surrogate \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"overlong \xC0\xAF", "\"overlong \xEF\xBF\xBD\xEF\xBF\xBD\""},
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(json_string(in), out);
    // Checks with an independent parser that even damaged input yields valid JSON.
    EXPECT_TRUE(nlohmann::json::accept(json_string(in)));
  }
}

}  // namespace
}  // namespace platform::linux_backend
