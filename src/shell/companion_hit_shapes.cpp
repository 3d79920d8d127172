// The flag is stored after the lock is released, as a reader never needs both at once.
#include "shell/companion_hit_shapes.h"

namespace shell {

void companion_set_hit_shapes(CompanionHitState& state, std::vector<records::HitShape> shapes, bool solid) {
  if (auto guard = state.shapes.lock()) **guard = std::move(shapes);
  state.solid.store(solid);
}

std::string_view companion_apply_native_panel() { return "non-macOS \u2014 no-op"; }

}  // namespace shell
