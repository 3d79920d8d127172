// The restart marker "restart-shows-window": written by the updater before it installs, read and
// deleted at the next start so that a start within 600 seconds shows the main window.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/known_folders.h"

namespace shell {

std::optional<std::filesystem::path> restart_marker_path(const platform::Environment& env, const platform::KnownFolders& folders);

// Every failure is silent.
void write_restart_marker(const platform::Environment& env, const platform::KnownFolders& folders, const platform::Clock& clock);

// Decimal digits after an optional "+", nothing else, within u64; surrounding white space trimmed.
std::optional<std::uint64_t> parse_marker_seconds(std::string_view text);

// True when the marker was readable, then deletes it whatever it held.
bool consume_fresh_restart_marker(const platform::Environment& env, const platform::KnownFolders& folders, const platform::Clock& clock);

}  // namespace shell
