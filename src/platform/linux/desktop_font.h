// The desktop's user-interface font as GTK's settings name it. The pages ask for that family by
// name: the generic `system-ui` has no alias in older font configurations, and there every font
// size and weight of a frame costs a failed lookup (about 30 ms of the main window's first frame).
#pragma once

#include <string>
#include <string_view>

namespace platform::linux_backend {

// The family of a Pango font description such as "Cantarell 11" or "Noto Sans Bold 10"; empty when
// it names none.
std::string font_family_of(std::string_view description);

// The family of the desktop's user-interface font ("gtk-font-name"), empty when none is set. GTK must
// be initialised.
std::string desktop_font_family();

}  // namespace platform::linux_backend
