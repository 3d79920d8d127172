// Keeping the application up to date: the background schedule (a first check shortly after start,
// then one a day on fixed ticks), the check the pages ask for, and the install. Every check works
// from scratch and announces a found update to all windows with "parlune://update-available"; a page
// that starts listening later (the first check can come before a slow start has loaded the page) is
// told of the newest announced update then.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "records/shell_records.h"
#include "shell/app.h"
#include "shell/update_facility.h"

namespace shell {

inline constexpr std::chrono::seconds kUpdateCheckPeriod{86'400};
inline constexpr std::string_view kUpdateAvailableEvent = "parlune://update-available";

// RFC 3339; the fraction only when not zero, without trailing zeros; "Z" for a zero offset. Empty
// without a date, for a year outside 0 to 9999, or for an offset with a seconds part.
std::string format_pub_date(const std::optional<PubDate>& date);

// Settings from the context, the program file from the platform.
util::Result<Updater> prepare_updater(const App& app);

records::UpdateCheckResult check_for_update(const App& app);

// The page in window `label` now listens for `event`: sends it the newest announced update, if any.
void on_page_listens(const App& app, const std::string& label, std::string_view event);

// Runs on the runtime's timers until the runtime stops; the checks run on its blocking pool, as does
// the removal of an interrupted install's leftovers when the loop starts.
void update_check_loop(const App& app, std::chrono::seconds first_delay,
                       std::chrono::milliseconds period = kUpdateCheckPeriod,
                       std::function<void(const App&)> check = [](const App& a) { (void)check_for_update(a); });

// Answers the error text, or null when the restart request returned.
util::Status updater_install(const App& app);

}  // namespace shell
