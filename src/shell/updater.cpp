// The schedule's ticks fall at fixed multiples of the period after the first check ended, so a slow
// check does not shift later ones; a tick missed while a check ran (or the machine slept) is
// skipped, not made up. The restart marker is written before the download and stays on failure.
// Leftovers of an interrupted install are cleared when the schedule starts, off the main thread.
// An installed update ends the main loop; the program restarts after its normal shutdown.
#include "shell/updater.h"

#include <asio/steady_timer.hpp>
#include <memory>

#include "platform/program_install.h"
#include "shell/restart_marker.h"
#include "shell/startup.h"

namespace shell {
namespace {

struct Schedule : std::enable_shared_from_this<Schedule> {
  const App& app;
  asio::steady_timer timer;
  std::chrono::milliseconds period;
  std::function<void(const App&)> check;
  std::chrono::steady_clock::time_point base;

  Schedule(const App& a, std::chrono::milliseconds p, std::function<void(const App&)> c)
      : app(a), timer(a.runtime().executor()), period(p), check(std::move(c)) {}

  void wait_then(std::chrono::steady_clock::time_point at, std::function<void(std::shared_ptr<Schedule>)> next) {
    timer.expires_at(at);
    timer.async_wait([self = shared_from_this(), next = std::move(next)](const std::error_code& ec) {
      if (!ec) next(self);
    });
  }

  // Runs one check on the blocking pool, then `after` back on the timer's side.
  void run_check(std::function<void(std::shared_ptr<Schedule>)> after) {
    app.runtime().spawn_blocking([self = shared_from_this(), after = std::move(after)] {
      self->check(self->app);
      after(self);
    });
  }

  void next_tick() {
    auto now = std::chrono::steady_clock::now();
    auto ticks = (now - base) / period + 1;
    wait_then(base + ticks * period, [](auto self) { self->run_check([](auto s) { s->next_tick(); }); });
  }
};

std::string two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

}  // namespace

std::string format_pub_date(const std::optional<PubDate>& date) {
  if (!date || date->year < 0 || date->year > 9999 || date->offset_seconds % 60 != 0) return "";
  char year[8];
  std::snprintf(year, sizeof year, "%04d", date->year);
  std::string out = std::string(year) + "-" + two(date->month) + "-" + two(date->day) + "T" + two(date->hour) + ":" +
                    two(date->minute) + ":" + two(date->second);
  if (date->nanosecond != 0) {
    char fraction[16];
    std::snprintf(fraction, sizeof fraction, "%09u", date->nanosecond);
    std::string digits = fraction;
    digits.erase(digits.find_last_not_of('0') + 1);
    out += "." + digits;
  }
  if (date->offset_seconds == 0) return out + "Z";
  int minutes = std::abs(date->offset_seconds) / 60;
  return out + (date->offset_seconds < 0 ? "-" : "+") + two(minutes / 60) + ":" + two(minutes % 60);
}

util::Result<Updater> prepare_updater(const App& app) {
  const auto& context = app.context();
  UpdaterSettings settings;
  if (!context.updater.endpoints.empty()) settings.endpoint = context.updater.endpoints.front();
  settings.pubkey = context.updater.pubkey;
  settings.current_version = context.identity.version;
  settings.allow_loopback_http = context.updater.allow_loopback_http;
  settings.cancel = &app.state().lifecycle.quitting;
  auto file = app.program_install().program_file();
  if (!file) return util::error(file.error());
  settings.program_file = *file;
  settings.request_helper = app.program_install().request_helper();
  return Updater::prepare(std::move(settings));
}

records::UpdateCheckResult check_for_update(const App& app) {
  using records::UpdateCheckKind;
  auto updater = prepare_updater(app);
  if (!updater) return {UpdateCheckKind::failed, std::nullopt, "Updater plugin unavailable: " + updater.error()};
  auto found = updater->check();
  if (!found) return {UpdateCheckKind::failed, std::nullopt, "Update check failed: " + found.error()};
  if (!*found) {
    if (auto known = app.state().update_announcement.payload.lock()) (*known)->reset();
    return {UpdateCheckKind::up_to_date, std::nullopt, std::nullopt};
  }
  const auto& update = **found;
  records::UpdateInfo info{update.version, update.current_version, format_pub_date(update.date),
                           update.notes.value_or("")};
  std::string payload = records::serialize_update_info(info);
  if (auto known = app.state().update_announcement.payload.lock()) **known = payload;
  app.emit_all(kUpdateAvailableEvent, payload);
  return {UpdateCheckKind::available, std::move(info), std::nullopt};
}

void on_page_listens(const App& app, const std::string& label, std::string_view event) {
  if (event != kUpdateAvailableEvent) return;
  std::optional<std::string> payload;
  if (auto known = app.state().update_announcement.payload.lock()) payload = **known;
  if (payload) app.emit_to(label, kUpdateAvailableEvent, *payload);
}

void update_check_loop(const App& app, std::chrono::seconds first_delay, std::chrono::milliseconds period,
                       std::function<void(const App&)> check) {
  // An install that was cut short may have left its temporary file beside the program.
  app.runtime().spawn_blocking([&app] {
    if (auto file = app.program_install().program_file()) remove_stale_update_files(*file);
  });
  auto schedule = std::make_shared<Schedule>(app, period, std::move(check));
  schedule->wait_then(std::chrono::steady_clock::now() + first_delay, [](auto self) {
    self->run_check([](auto s) {
      s->base = std::chrono::steady_clock::now();
      s->next_tick();
    });
  });
}

util::Status updater_install(const App& app) {
  auto updater = prepare_updater(app);
  if (!updater) return util::error(updater.error());
  auto found = updater->check();
  if (!found) return util::error("Update check failed: " + found.error());
  if (!*found) return util::error("No update is currently available.");
  write_restart_marker(app.env(), app.folders(), app.clock());
  if (auto installed = updater->download_and_install(**found); !installed)
    return util::error("Install failed: " + installed.error());
  // The restart follows the normal quit and shutdown (a pending clipboard restore, the recorder
  // stopped, the clipboard handed over).
  app.state().lifecycle.restart_requested.store(true);
  quit_program(app, 0);
  return {};
}

}  // namespace shell
