// The desktop font's family is read from Pango descriptions as GTK's settings hold them.
#include "platform/linux/desktop_font.h"

#include <gtest/gtest.h>

namespace platform::linux_backend {
namespace {

TEST(DesktopFont, FamilyOfADescription) {
  const struct {
    const char* description;
    const char* family;
  } cases[] = {
      {"Cantarell 11", "Cantarell"},
      {"Noto Sans Bold 10", "Noto Sans"},
      {"DejaVu Sans, Sans 10", "DejaVu Sans,Sans"},
      {"Sans", "Sans"},
      {"11", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(font_family_of(c.description), c.family) << c.description;
}

}  // namespace
}  // namespace platform::linux_backend
