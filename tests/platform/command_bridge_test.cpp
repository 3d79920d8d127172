// Reading a posted message out of the page's value, in a real JavaScript engine (no web view): the
// size limit just under, at and over, measured in the UTF-8 bytes the shell reads, and the whole
// text past a NUL character.
#include "platform/linux/command_bridge.h"

#include <gtest/gtest.h>
#include <jsc/jsc.h>

#include <string>

namespace platform::linux_backend {
namespace {

class ReadMessageText : public ::testing::Test {
 protected:
  void SetUp() override { context_ = jsc_context_new(); }
  void TearDown() override { g_object_unref(context_); }

  // A page string holding exactly these UTF-8 bytes.
  JSCValue* page_string(const std::string& bytes) {
    GBytes* data = g_bytes_new(bytes.data(), bytes.size());
    JSCValue* value = jsc_value_new_string_from_bytes(context_, data);
    g_bytes_unref(data);
    return value;
  }

  JSCContext* context_ = nullptr;
};

TEST_F(ReadMessageText, TakesUpToTheLimitAndRefusesMore) {
  constexpr std::size_t limit = 16;
  const std::string euro = "\xE2\x82\xAC";  // three bytes, one UTF-16 unit
  struct Case {
    std::string text;
    bool taken;
  };
  const std::vector<Case> cases = {
      {"", true},
      {std::string(15, 'a'), true},
      {std::string(16, 'a'), true},
      {std::string(17, 'a'), false},
      {std::string(1000, 'a'), false},
      {euro + euro + euro + euro + euro, true},                          // 15 bytes
      {euro + euro + euro + euro + euro + "a", true},                    // 16 bytes
      {euro + euro + euro + euro + euro + euro, false},                  // 18 bytes in 6 units
      {std::string(10, 'a') + euro + euro + euro + euro + euro, false},  // 25 bytes in 15 units
  };
  for (const auto& c : cases) {
    JSCValue* value = page_string(c.text);
    auto text = read_message_text(value, limit);
    g_object_unref(value);
    EXPECT_EQ(text.ok(), c.taken) << c.text;
    if (text) {
      EXPECT_EQ(*text, c.text);
    } else {
      EXPECT_EQ(text.error().rfind("This request is too large for Parlune (", 0), 0u) << text.error();
    }
  }
}

TEST_F(ReadMessageText, KeepsWhatFollowsANulCharacter) {
  const std::string posted = std::string(R"({"cmd":"x"})") + '\0' + R"({"cmd":"y"})";
  JSCValue* value = page_string(posted);
  auto text = read_message_text(value);
  g_object_unref(value);
  ASSERT_TRUE(text) << text.error();
  EXPECT_EQ(*text, posted);
}

TEST_F(ReadMessageText, ReadsAValueThatIsNotTextAsItsJson) {
  JSCValue* value = jsc_context_evaluate(context_, R"(({cmd: "x\u0000", args: {n: 1}}))", -1);
  auto text = read_message_text(value);
  EXPECT_EQ(*text, R"({"cmd":"x\u0000","args":{"n":1}})");
  EXPECT_FALSE(read_message_text(value, 10));
  g_object_unref(value);
}

}  // namespace
}  // namespace platform::linux_backend
