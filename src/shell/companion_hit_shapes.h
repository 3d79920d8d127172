// The companion overlay's clickable areas as it last reported them. Nothing reads them on this
// platform; the command only has to keep them.
#pragma once

#include <string_view>
#include <vector>

#include "records/shell_records.h"
#include "shell/shared_state.h"

namespace shell {

// Replaces the stored list (kept as it was when the lock is poisoned) and the solid flag.
void companion_set_hit_shapes(CompanionHitState& state, std::vector<records::HitShape> shapes, bool solid);

// There is no native panel to prepare on this platform.
std::string_view companion_apply_native_panel();

}  // namespace shell
