// Opening links in the user's browser or mail program. Only the two kinds of link the application
// itself produces get through: any https address, and a mail link to the support address.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/launcher.h"
#include "util/result.h"

namespace shell {

inline constexpr std::string_view kUntrustedLinkText =
    "Only trusted Parlune web and support email links can be opened from Parlune.";
inline constexpr std::string_view kLinkNotOpenedText =
    "Unable to open this link automatically. Copy it into your browser.";

// The link to hand over (trimmed, letters unchanged), or nothing when it is refused.
// `support_email` is the build setting, in lower case.
std::optional<std::string> trusted_link(std::string_view url, std::string_view support_email);

// Refused links start nothing.
util::Status open_external_url(platform::Launcher& launcher, std::string_view url, std::string_view support_email);

}  // namespace shell
