// Reading shortcut texts into an X11 key and modifiers.
#include "platform/linux/accelerator.h"

#include <gtest/gtest.h>

namespace platform::linux_backend {
namespace {

// For a refused text, `modifiers` is only a filler 0 and is not compared.
struct Case {
  const char* text;
  unsigned modifiers;
  const char* keysym;  // nullptr: refused
};

class AcceleratorParse : public ::testing::TestWithParam<Case> {};

TEST_P(AcceleratorParse, ReadsOrRefuses) {
  const Case& c = GetParam();
  auto parsed = parse_accelerator(c.text);
  // A refused text ends here, because the checks below read through a result that then holds no
  // value.
  if (!c.keysym) {
    EXPECT_FALSE(parsed) << c.text;
    return;
  }
  ASSERT_TRUE(parsed) << c.text << ": " << parsed.error();
  EXPECT_EQ(parsed->modifiers, c.modifiers) << c.text;
  EXPECT_EQ(parsed->keysym, c.keysym) << c.text;
}

// For "ctrl + shift + KeyV", letter case and the spaces around each plus are ignored and KeyV
// becomes "v". F24 is accepted and F25 refused. "Ctrl+Shift" names no key and "Ctrl+A+B" names
// two, so neither yields a shortcut.
INSTANTIATE_TEST_SUITE_P(
    Texts, AcceleratorParse,
    ::testing::Values(Case{"CommandOrControl+Shift+Space", kControl | kShift, "space"},
                      Case{"CommandOrControl+Shift+V", kControl | kShift, "v"},
                      Case{"ctrl + shift + KeyV", kControl | kShift, "v"}, Case{"Alt+F8", kAlt, "F8"},
                      Case{"Super+Return", kSuper, "Return"}, Case{"Cmd_Or_Ctrl+ArrowUp", kControl, "Up"},
                      Case{"Control+Alt+,", kControl | kAlt, "comma"}, Case{"Shift+F24", kShift, "F24"},
                      Case{"Ctrl+Digit5", kControl, "5"}, Case{"Ctrl+F25", 0, nullptr}, Case{"", 0, nullptr},
                      Case{"Ctrl+Shift", 0, nullptr}, Case{"Ctrl++", 0, nullptr}, Case{"Ctrl+A+B", 0, nullptr},
                      Case{"Ctrl+Hyper", 0, nullptr}, Case{"AltGr+A", 0, nullptr}));

}  // namespace
}  // namespace platform::linux_backend
