// parlune-invoke: runs commands through the application's own dispatcher and bodies, on the Linux
// backend, without windows. One command from the arguments, or a script of lines from standard
// input:  NAME JSON-ARGS | spawn NAME JSON-ARGS | sleep MS | init_history_store (the start-up step) |
// quit (the tray's quit item: the loop ends and the program's own shutdown follows, whatever runs).
// Answers print as "ok JSON" or "err TEXT"; events the native half emits print as
// "event NAME TARGET JSON".
#include <glib.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "config/app_context.h"
#include "engine/model_catalog.h"
#include "engine/model_download.h"
#include "platform/linux/linux_services.h"
#include "platform/linux/x11_errors.h"
#include "shell/app.h"
#include "shell/invoke_handler.h"
#include "shell/startup.h"
#include "shell/tray.h"
#include "tools/engine_overrides.h"

namespace {

std::mutex output_mutex;

void print_line(const std::string& line) {
  std::lock_guard lock(output_mutex);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

std::string one_line(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  return text;
}

// A desktop without windows: events are printed, main-thread work goes to the GLib loop.
class InvokeDesktop : public platform::Desktop {
 public:
  explicit InvokeDesktop(GMainLoop* loop) : loop_(loop) {}
  bool has_window(std::string_view) override { return false; }
  void show(std::string_view) override {}
  void unminimize(std::string_view) override {}
  void focus(std::string_view) override {}
  void hide(std::string_view) override {}
  bool emit(std::string_view event, std::string_view target, std::string_view payload) override {
    print_line("event " + std::string(event) + " " + (target.empty() ? std::string("all") : std::string(target)) + " " +
               std::string(payload));
    return true;
  }
  void post_to_main(std::function<void()> task) override {
    // Always through the loop: g_main_context_invoke would run the task at once on the calling
    // thread whenever the loop is not iterating (before it runs, or between iterations), so a task
    // could run off the main thread and a quit could come before the run and be lost.
    auto* boxed = new std::function<void()>(std::move(task));
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(
        source,
        +[](gpointer data) -> gboolean {
          (*static_cast<std::function<void()>*>(data))();
          return G_SOURCE_REMOVE;
        },
        boxed, +[](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    g_source_attach(source, g_main_loop_get_context(loop_));
    g_source_unref(source);
  }
  void exit(int) override { g_main_loop_quit(loop_); }

 private:
  GMainLoop* loop_;
};

// Counts calls still waiting for their answer.
class Pending {
 public:
  void add() {
    std::lock_guard lock(m_);
    ++n_;
  }
  void done() {
    std::lock_guard lock(m_);
    --n_;
    cv_.notify_all();
  }
  void wait_until(int at_most) {
    std::unique_lock lock(m_);
    cv_.wait(lock, [&] { return n_ <= at_most; });
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  int n_ = 0;
};

void start_call(const shell::App& app, Pending& pending, std::string name, std::string args) {
  pending.add();
  app.desktop().post_to_main([&app, &pending, name = std::move(name), args = std::move(args)] {
    platform::CommandCall call;
    call.name = name;
    call.args_json = args;
    call.window = "main";
    call.respond = [&pending](platform::CommandAnswer answer) {
      print_line(answer.ok ? "ok " + answer.text : "err " + one_line(answer.text));
      pending.done();
    };
    if (!shell::invoke_handler(app, std::move(call))) {
      print_line("err " + shell::command_not_found_text(name));
      pending.done();
    }
  });
}

// The program prepares the history store in its set-up hook; a script asks for that step by name.
void init_history_store(const shell::App& app, Pending& pending) {
  pending.add();
  app.desktop().post_to_main([&app, &pending] {
    auto ready = shell::default_setup_steps().init_history_store(app);
    print_line(ready ? std::string("ok null") : "err " + one_line(ready.error()));
    pending.done();
  });
}

// Splits "NAME REST" at the first blank; REST defaults to "{}".
std::pair<std::string, std::string> split_command(const std::string& line) {
  auto blank = line.find(' ');
  if (blank == std::string::npos) return {line, "{}"};
  return {line.substr(0, blank), line.substr(blank + 1)};
}

void run_script(const shell::App& app, Pending& pending, std::istream& in) {
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    auto [word, rest] = split_command(line);
    if (word == "quit") {
      // Calls still running are not waited for: quitting must end them.
      app.desktop().post_to_main([&app] { shell::on_tray_menu_event(app, "quit"); });
      return;
    }
    if (word == "sleep") {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::stoul(rest)));
    } else if (word == "init_history_store") {
      init_history_store(app, pending);
      pending.wait_until(0);
    } else if (word == "spawn") {
      auto [name, args] = split_command(rest);
      start_call(app, pending, name, args);
    } else {
      start_call(app, pending, word, rest);
      pending.wait_until(0);
    }
  }
  pending.wait_until(0);
}

// Tests have only small generated models: PARLUNE_INVOKE_MODEL_CATALOG names a file of lines
// "ID SHA256 BYTES" that replace those rows' digest and size. Read by this test tool only.
void apply_catalog_override(engine::ModelCatalog& catalog) {
  const char* file = std::getenv("PARLUNE_INVOKE_MODEL_CATALOG");
  if (!file) return;
  std::ifstream in(file);
  std::vector<tools::CatalogRowOverride> rows;
  tools::CatalogRowOverride row;
  while (in >> row.id >> row.sha256 >> row.bytes) rows.push_back(row);
  tools::apply_catalog_rows(catalog, rows);
}

// PARLUNE_INVOKE_DOWNLOAD_URL replaces both model sources with one URL prefix (a test's loopback
// server). Read by this test tool only.
engine::DownloadSettings download_override(const engine::DownloadSettings& built_in) {
  const char* prefix = std::getenv("PARLUNE_INVOKE_DOWNLOAD_URL");
  return prefix ? tools::single_source_download(built_in, prefix) : built_in;
}

}  // namespace

int main(int argc, char** argv) {
  platform::linux_backend::init_x11_for_threads();
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  InvokeDesktop desktop(loop);
  platform::linux_backend::LinuxServices services(argc, argv);

  shell::Runtime runtime;
  shell::SharedState state(services.microphone);
  config::AppContext context = config::generate_context(config::embedded_asset_table());
  shell::BuiltinEngineSettings builtin(context);
  shell::EngineSettings settings = builtin.settings();
  engine::ModelCatalog catalog = settings.catalog;
  apply_catalog_override(catalog);
  engine::DownloadSettings download = download_override(settings.download);
  shell::App app(services.services(desktop), {catalog, settings.probe, download, settings.calibration}, context, state,
                 runtime);

  Pending pending;
  std::thread driver([&] {
    if (argc >= 2) {
      start_call(app, pending, argv[1], argc >= 3 ? argv[2] : "{}");
      pending.wait_until(0);
    } else {
      run_script(app, pending, std::cin);
    }
    desktop.post_to_main([&] { g_main_loop_quit(loop); });
  });
  g_main_loop_run(loop);
  driver.join();
  shell::shut_down(app, 0);
  g_main_loop_unref(loop);
  return 0;
}
