// The forwarded launch's wire form: round trip, and refusal of anything that does not add up.
#include "platform/linux/launch_message.h"

#include <gtest/gtest.h>

namespace platform::linux_backend {
namespace {

// Drops the header, leaving the part that `decode_launch_body` takes.
std::string body_of(const std::string& wire) { return wire.substr(kLaunchHeaderSize); }

// Writes the lowest byte first, as the wire form has it: 4 becomes 04 00 00 00.
std::string u32(std::uint32_t v) {
  std::string out;
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  return out;
}

// Header and body are decoded apart, the way a receiver learns the body's size before reading it.
// An empty argument, an empty folder and a text of exactly `kMaxLaunchText` bytes must survive.
TEST(LaunchMessage, RoundTrips) {
  const std::vector<LaunchMessage> launches = {
      {{"/usr/bin/parlune"}, "/home/u"},
      {{"/usr/bin/parlune", "--autostart", "parlune://open?x=1", ""}, ""},
      {{"p", std::string(kMaxLaunchText, 'a')}, "/tmp/with space/\xC3\xA9"},
  };
  for (const auto& launch : launches) {
    auto wire = encode_launch(launch);
    ASSERT_TRUE(wire.ok());
    auto size = decode_launch_header(wire->substr(0, kLaunchHeaderSize));
    ASSERT_TRUE(size.ok());
    EXPECT_EQ(*size, wire->size() - kLaunchHeaderSize);
    auto back = decode_launch_body(body_of(*wire));
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back->args, launch.args);
    EXPECT_EQ(back->cwd, launch.cwd);
  }
}

// Each launch breaks a rule: no program path, a NUL inside a text, a text one byte too long, one
// argument too many. In the last, twenty texts that each fit the text limit are refused together.
TEST(LaunchMessage, EncodingRefusesWhatCannotBeSent) {
  EXPECT_FALSE(encode_launch({{}, "/"}).ok());
  EXPECT_FALSE(encode_launch({{std::string("a\0b", 3)}, "/"}).ok());
  EXPECT_FALSE(encode_launch({{"p", std::string(kMaxLaunchText + 1, 'a')}, "/"}).ok());
  EXPECT_FALSE(encode_launch({std::vector<std::string>(kMaxLaunchArgs + 1, "a"), "/"}).ok());
  EXPECT_FALSE(encode_launch({std::vector<std::string>(20, std::string(kMaxLaunchText, 'a')), "/"}).ok());
}

// The size is judged from the header alone, before any body is read. Exactly `kMaxLaunchBody`
// passes and one more does not.
TEST(LaunchMessage, HeaderIsChecked) {
  EXPECT_FALSE(decode_launch_header("PLN2" + u32(4)).ok());
  EXPECT_FALSE(decode_launch_header("PLN1" + u32(kMaxLaunchBody + 1)).ok());
  EXPECT_FALSE(decode_launch_header("PLN1").ok());
  EXPECT_EQ(*decode_launch_header("PLN1" + u32(kMaxLaunchBody)), kMaxLaunchBody);
}

// A body is the argument count, then each argument as length and bytes, then the folder in the
// same form. Lengths and counts must be checked against the bytes present before they are used.
TEST(LaunchMessage, MalformedBodiesAreRefused) {
  const std::string good = body_of(*encode_launch({{"p", "--autostart"}, "/home"}));
  const std::vector<std::string> refused = {
      "",
      u32(0) + u32(0),                           // no program path
      u32(0xFFFFFFFF) + u32(1) + "p" + u32(0),   // count far beyond the body
      u32(1) + u32(100) + "p" + u32(0),          // text longer than the body
      u32(1) + u32(1) + "p",                     // folder missing
      u32(1) + u32(1) + std::string(1, '\0') + u32(0),  // NUL in an argument
      good + "x",                                // trailing bytes
      good.substr(0, good.size() - 1),           // cut short
  };
  for (const auto& body : refused) EXPECT_FALSE(decode_launch_body(body).ok()) << body.size();
  // The unchanged body passes, so its two variants above fail because of the single byte added or
  // removed.
  EXPECT_TRUE(decode_launch_body(good).ok());
}

}  // namespace
}  // namespace platform::linux_backend
