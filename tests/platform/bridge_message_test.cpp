// The command bridge's wire form: what a page may post, what reaches the dispatcher, and replies that
// the page can always parse.
#include "platform/linux/bridge_message.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace platform::linux_backend {
namespace {

struct ParseCase {
  std::string text;
  std::string cmd;
  std::string args_json;
  bool bytes_payload = false;
};

class ParseBridgeMessage : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseBridgeMessage, KeepsTheArgumentsText) {
  auto message = parse_bridge_message(GetParam().text);
  ASSERT_TRUE(message.ok()) << message.error();
  EXPECT_EQ(message->cmd, GetParam().cmd);
  EXPECT_EQ(message->args_json, GetParam().args_json);
  EXPECT_EQ(message->bytes_payload, GetParam().bytes_payload);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, ParseBridgeMessage,
    ::testing::Values(
        ParseCase{R"({"cmd":"start_dictation"})", "start_dictation", "{}"},
        ParseCase{R"({"cmd":"copy_text","args":{"text":"a, b}"}})", "copy_text", R"({"text":"a, b}"})"},
        // Order and repeated keys stay for the command layer to judge.
        ParseCase{R"({"args":{"b":1,"a":2,"a":3},"cmd":"x"})", "x", R"({"b":1,"a":2,"a":3})"},
        ParseCase{" { \"cmd\" : \"x\" , \"args\" : [1, {\"k\": [\"]\"]}] } ", "x", R"([1, {"k": ["]"]}])"},
        ParseCase{R"({"cmd":"x","args":null})", "x", "null"},
        ParseCase{R"({"cmd":"x","args":"te\"xt"})", "x", R"("te\"xt")"},
        ParseCase{R"({"cmd":"x","args":-1.5e3})", "x", "-1.5e3"},
        ParseCase{R"({"c\u006dd":"esc\u0061ped","extra":{"cmd":"no"}})", "escaped", "{}"},
        ParseCase{R"({"cmd":"x","raw":"bytes\n"})", "x", "bytes\n", true},
        ParseCase{R"({"cmd":"Start_Dictation ","args":{}})", "Start_Dictation ", "{}"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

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
  };
  for (const auto& text : refused) EXPECT_FALSE(parse_bridge_message(text).ok()) << text;
}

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
    EXPECT_TRUE(nlohmann::json::accept(json_string(in)));
  }
}

}  // namespace
}  // namespace platform::linux_backend
