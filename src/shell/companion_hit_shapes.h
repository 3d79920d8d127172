// The companion overlay's clickable areas as it last reported them, and the window region made of
// them: on this desktop the overlay's window is shaped to them, so clicks beside the visible parts
// reach the window below.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "platform/desktop.h"
#include "records/shell_records.h"
#include "shell/shared_state.h"

namespace shell {

// Replaces the stored list (kept as it was when the lock is poisoned) and the solid flag.
void companion_set_hit_shapes(CompanionHitState& state, std::vector<records::HitShape> shapes, bool solid);

// The window region of a report: none (the whole window) when solid, empty or without one usable
// shape; else one-pixel rows
// for each circle and a rectangle for each rect, rounded outward. Shapes with non-finite values or
// no size are skipped, and every row is kept within +-16384 pixels.
std::optional<std::vector<platform::RegionRect>> pointer_region(const std::vector<records::HitShape>& shapes,
                                                                bool solid);

// There is no native panel to prepare on this platform.
std::string_view companion_apply_native_panel();

}  // namespace shell
