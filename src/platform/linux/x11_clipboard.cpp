// X11 CLIPBOARD: every request is a job run on the clipboard thread, which also answers the other
// programs' requests for what this process offers. Reads wait at most one second for the owner
// (per chunk for incremental transfers), and an incremental transfer has an overall deadline and a
// size cap: a silent, slow or endless owner is a failed read, never a hang.
#include "platform/linux/x11_clipboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <unistd.h>

// Xlib names its status type with a macro, which would rename util::Status.
#undef Status

#include <algorithm>
#include <chrono>
#include <climits>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/linux/clipboard_formats.h"
#include "platform/linux/x11_errors.h"

namespace platform::linux_backend {

namespace {

using Clock = std::chrono::steady_clock;
// This also bounds each wait for an incremental chunk and the wait in server_time.
constexpr auto kOwnerTimeout = std::chrono::seconds(1);
constexpr auto kManagerTimeout = std::chrono::seconds(2);
constexpr size_t kIncrementalThreshold = 256 * 1024;
// A 600 KiB text goes out as chunks of 256, 256 and 88 KiB, then an empty one that marks the end.
constexpr size_t kIncrementalChunk = 256 * 1024;
constexpr size_t kMaxTransfers = 8;

// Each of these targets is offered with the same UTF-8 bytes, so a requestor gets the text
// whichever of the names it asks for.
const char* const kTextTargets[] = {"UTF8_STRING", "TEXT", "text/plain;charset=utf-8", "text/plain"};

}  // namespace

// Owns the X connection and the one thread that uses it once started. Callers queue jobs through
// call, run executes them between X events, and a job that must wait for another program does so
// in wait_for, which keeps dispatching unrelated events. Offered contents and running transfers
// therefore need no lock: after open, only jobs and event handlers on that thread touch them.
struct X11Clipboard::Worker {
  explicit Worker(X11ClipboardLimits l) : limits(l) {}
  X11ClipboardLimits limits;
  Display* display = nullptr;
  // Never mapped. It owns the selection, and other programs write their answers into its
  // properties.
  Window window = 0;
  // A pipe, read end first, that lets other threads interrupt the poll in run. Both ends stay -1
  // until open creates it.
  int wake[2] = {-1, -1};
  std::thread thread;
  // Guards only jobs and stopping; everything below them belongs to the clipboard thread.
  std::mutex mutex;
  std::deque<std::function<void()>> jobs;
  bool stopping = false;

  // Clipboard-thread state.
  std::map<Atom, std::string> offered;  // target -> bytes; empty when another program owns it
  // Server time used for the last successful claim, given out as the TIMESTAMP target.
  Time owned_since = CurrentTime;
  Atom clipboard, targets, timestamp, incr, property, manager, save_targets, utf8, atom_pair;

  Atom atom(const char* name) { return XInternAtom(display, name, False); }

  // Returns false at the first failure and leaves the destructor to release whatever was acquired
  // by then. The thread starts last, so it finds the window, the atoms and the pipe ready.
  bool open() {
    display = XOpenDisplay(nullptr);
    if (!display) return false;
    adopt_x11_connection(display);
    window = XCreateSimpleWindow(display, DefaultRootWindow(display), -10, -10, 1, 1, 0, 0, 0);
    // Both server_time and read_incremental wait for PropertyNotify on this window, which the
    // server sends only when it is selected.
    XSelectInput(display, window, PropertyChangeMask);
    clipboard = atom("CLIPBOARD");
    targets = atom("TARGETS");
    timestamp = atom("TIMESTAMP");
    incr = atom("INCR");
    property = atom("PARLUNE_CLIPBOARD");
    manager = atom("CLIPBOARD_MANAGER");
    save_targets = atom("SAVE_TARGETS");
    utf8 = atom("UTF8_STRING");
    atom_pair = atom("ATOM_PAIR");
    if (pipe(wake) != 0) return false;
    thread = std::thread([this] { run(); });
    return true;
  }

  ~Worker() {
    if (thread.joinable()) {
      // Queued before stopping is set, so the thread still performs the hand-over: run returns
      // only on a pass that found no jobs.
      post([this] { hand_over_to_manager(); });
      {
        std::lock_guard lock(mutex);
        stopping = true;
      }
      poke();
      // The thread must have ended before the pipe and the display it uses are closed.
      thread.join();
    }
    if (wake[0] >= 0) close(wake[0]), close(wake[1]);
    if (display) {
      forget_x11_connection(display);
      XCloseDisplay(display);
    }
  }

  void poke() {
    // The byte stays in the pipe until it is read, so a wake-up sent just before the thread enters
    // poll still ends that poll.
    char byte = 1;
    (void)!write(wake[1], &byte, 1);
  }

  void post(std::function<void()> job) {
    {
      std::lock_guard lock(mutex);
      jobs.push_back(std::move(job));
    }
    poke();
  }

  // Runs `job` on the clipboard thread and waits for it. A job that throws (out of memory for a
  // large transfer) fails this one request; the thread goes on serving.
  template <class R>
  R call(std::function<R()> job) {
    // The queued lambda refers to the promise and the job on this stack frame, which is sound
    // because future.get blocks until the job has set a result. Never call this from the clipboard
    // thread: it would wait for a job that only it can run. R must be constructible from
    // util::error, which carries a thrown exception's text.
    std::promise<R> promise;
    auto future = promise.get_future();
    post([&] {
      try {
        promise.set_value(job());
      } catch (...) {
        promise.set_exception(std::current_exception());
      }
    });
    try {
      return future.get();
    } catch (const std::exception& e) {
      return util::error(std::string("The clipboard request failed: ") + e.what());
    }
  }

  void run() {
    for (;;) {
      // Xlib may already hold events in its own queue, which poll on the socket cannot see, so the
      // queue is emptied before each sleep.
      while (XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
        dispatch(event);
      }
      std::deque<std::function<void()>> ready;
      bool stop;
      {
        std::lock_guard lock(mutex);
        // Taking the jobs and the stop flag under one lock, then running the jobs unlocked, lets
        // other threads post while a slow job runs.
        ready.swap(jobs);
        stop = stopping;
      }
      for (auto& job : ready) job();
      // A job's round trips to the server can pull events into Xlib's queue, so the loop looks
      // there again before it polls. This also delays a stop until a pass finds no jobs left.
      if (!ready.empty()) continue;
      if (stop) return;
      pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {wake[0], POLLIN, 0}};
      poll(fds, 2, -1);
      if (fds[1].revents & POLLIN) {
        // Several pokes may be taken in one read, since a pass runs every queued job; bytes left
        // over only cause an extra pass.
        char buffer[64];
        (void)!read(wake[0], buffer, sizeof buffer);
      }
    }
  }

  void dispatch(XEvent& event) {
    if (event.type == SelectionRequest) {
      serve(event.xselectionrequest);
    } else if (event.type == SelectionClear && event.xselectionclear.selection == clipboard) {
      // Another program has taken the clipboard. Transfers already under way continue from their
      // own copies.
      offered.clear();
    } else if (event.type == PropertyNotify && event.xproperty.state == PropertyDelete) {
      continue_incremental(event.xproperty.window, event.xproperty.atom);
    }
  }

  // Large contents go in chunks (ICCCM INCR): the requestor deletes the property to ask for the
  // next one; an empty chunk ends the transfer. A copy of the bytes is kept, so the clipboard may
  // change meanwhile.
  struct Transfer {
    Window requestor;
    Atom property, type;
    std::string bytes;
    // Bytes already handed over, and so the offset of the next chunk.
    size_t sent = 0;
    // Set once the empty chunk is written; the requestor's deletion of that chunk then removes the
    // transfer.
    bool finished = false;
  };
  // Oldest first, as new ones are appended: with eight pending, a ninth drops the one at the
  // front.
  std::vector<Transfer> transfers;

  void start_incremental(Window requestor, Atom prop, Atom type, const std::string& bytes) {
    if (transfers.size() >= kMaxTransfers) transfers.erase(transfers.begin());  // a requestor that went quiet
    // Selected before the property is written, so that the requestor's deletion of it cannot be
    // missed. The event mask is this client's own and leaves the requestor's selection alone.
    XSelectInput(display, requestor, PropertyChangeMask);
    // Xlib takes format 32 data as an array of long, even where long has 64 bits.
    long size = long(bytes.size());
    XChangeProperty(display, requestor, prop, incr, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&size), 1);
    transfers.push_back(Transfer{requestor, prop, type, bytes});
  }

  void continue_incremental(Window requestor, Atom prop) {
    for (auto it = transfers.begin(); it != transfers.end(); ++it) {
      if (it->requestor != requestor || it->property != prop) continue;
      if (it->finished) {
        XSelectInput(display, requestor, NoEventMask);
        transfers.erase(it);
        return;
      }
      // Zero once everything is sent, which writes the empty chunk that ends the transfer.
      size_t n = std::min(kIncrementalChunk, it->bytes.size() - it->sent);
      XChangeProperty(display, requestor, prop, it->type, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(it->bytes.data() + it->sent), int(n));
      it->sent += n;
      it->finished = n == 0;
      XFlush(display);
      return;
    }
  }

  // Waits for an event that `match` accepts, answering everything else meanwhile.
  bool wait_for(const std::function<bool(const XEvent&)>& match, XEvent& out, Clock::duration timeout) {
    // Fixed on entry, so that unrelated events handled meanwhile cannot extend the wait. Jobs
    // posted during it stay queued until the current job returns.
    auto deadline = Clock::now() + timeout;
    for (;;) {
      while (XPending(display)) {
        XNextEvent(display, &out);
        if (match(out)) return true;
        dispatch(out);
      }
      // Truncated to whole milliseconds: with less than one left, the wait counts as over.
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return false;
      pollfd fd{ConnectionNumber(display), POLLIN, 0};
      poll(&fd, 1, int(left));
    }
  }

  // A server timestamp, from a zero-length property append on our window.
  Time server_time() {
    XChangeProperty(display, window, timestamp, XA_INTEGER, 32, PropModeAppend, nullptr, 0);
    XFlush(display);
    XEvent event;
    if (wait_for(
            [&](const XEvent& e) {
              return e.type == PropertyNotify && e.xproperty.window == window && e.xproperty.atom == timestamp;
            },
            event, kOwnerTimeout))
      return event.xproperty.time;
    // Without an answer in time, CurrentTime lets the server put in its own time.
    return CurrentTime;
  }

  bool own_targets() const { return !offered.empty(); }

  // Each request gets a SelectionNotify, and a refusal is one whose property stays None. The data
  // is written to the requestor's window before the event goes out, because the event tells it to
  // read.
  void serve(const XSelectionRequestEvent& request) {
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = request.display;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    reply.property = None;
    // Older clients may name no property; by convention the target's name then serves as the
    // property.
    Atom prop = request.property == None ? request.target : request.property;
    if (request.selection == clipboard && own_targets()) {
      if (request.target == targets) {
        std::vector<Atom> list = {targets, timestamp};
        for (const auto& [target, bytes] : offered) list.push_back(target);
        XChangeProperty(display, request.requestor, prop, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(list.data()), int(list.size()));
        reply.property = prop;
      } else if (request.target == timestamp) {
        long time = long(owned_since);
        XChangeProperty(display, request.requestor, prop, XA_INTEGER, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&time), 1);
        reply.property = prop;
      } else if (auto it = offered.find(request.target); it != offered.end()) {
        // TEXT leaves the choice of encoding to the owner, so the reply names the actual type,
        // UTF8_STRING. The other targets are their own type.
        Atom type = request.target == atom("TEXT") ? utf8 : request.target;
        // Exactly 262144 bytes still go in one property; one byte more starts an incremental
        // transfer.
        if (it->second.size() <= kIncrementalThreshold) {
          XChangeProperty(display, request.requestor, prop, type, 8, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(it->second.data()), int(it->second.size()));
        } else {
          start_incremental(request.requestor, prop, type, it->second);
        }
        reply.property = prop;
      }
    }
    XSendEvent(display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    XFlush(display);
  }

  // Reads and deletes our property; `type` receives its type.
  std::optional<std::string> take_property(Atom& type) {
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    // The True argument deletes the property once it is read. In an incremental transfer that
    // deletion is what asks the owner for the next chunk.
    if (XGetWindowProperty(display, window, property, 0, LONG_MAX / 4, True, AnyPropertyType, &type, &format, &items,
                           &after, &data) != Success)
      return std::nullopt;
    std::string bytes;
    if (data) {
      // Format 32 items arrive as longs, so three of them fill 24 bytes where long has 8; formats
      // 8 and 16 take 1 and 2 bytes an item.
      size_t unit = format == 32 ? sizeof(long) : size_t(format / 8);
      bytes.assign(reinterpret_cast<char*>(data), items * unit);
      XFree(data);
    }
    return bytes;
  }

  util::Result<std::string> read_target(const char* target_name) {
    Atom target = atom(target_name);
    Window owner = XGetSelectionOwner(display, clipboard);
    if (owner == None) return util::error("The clipboard is empty.");
    // Our own contents are returned straight from the map, without a trip through the server.
    if (owner == window) {
      auto it = offered.find(target);
      if (it == offered.end()) return util::error(std::string("The clipboard holds no ") + target_name + ".");
      return it->second;
    }
    // Removes anything left by an earlier transfer, so that it cannot be taken for this answer.
    XDeleteProperty(display, window, property);
    XConvertSelection(display, clipboard, target, property, window, CurrentTime);
    XFlush(display);
    XEvent event;
    bool answered = wait_for(
        [&](const XEvent& e) {
          return e.type == SelectionNotify && e.xselection.requestor == window && e.xselection.selection == clipboard;
        },
        event, kOwnerTimeout);
    if (!answered) return util::error("The program that owns the clipboard did not answer.");
    if (event.xselection.property == None)
      return util::error(std::string("The clipboard holds no ") + target_name + ".");
    Atom type = None;
    auto bytes = take_property(type);
    if (!bytes) return util::error("The clipboard contents could not be read.");
    // For INCR the bytes hold only a size announcement and are dropped. Reading them has already
    // deleted the property, which starts the chunks.
    if (type != incr) return *bytes;
    return read_incremental();
  }

  util::Result<std::string> read_incremental() {
    std::string all;
    const auto deadline = Clock::now() + limits.incremental_deadline;
    for (;;) {
      XEvent event;
      const auto left = deadline - Clock::now();
      // The overall deadline limits an owner that keeps sending small chunks, each within its own
      // second.
      bool arrived = left > Clock::duration::zero() &&
                     wait_for(
                         [&](const XEvent& e) {
                           return e.type == PropertyNotify && e.xproperty.window == window &&
                                  e.xproperty.atom == property && e.xproperty.state == PropertyNewValue;
                         },
                         event, std::min<Clock::duration>(kOwnerTimeout, left));
      if (!arrived) return util::error("The program that owns the clipboard stopped sending.");
      Atom type = None;
      auto chunk = take_property(type);
      if (!chunk) return util::error("The clipboard contents could not be read.");
      if (chunk->empty()) return all;
      // Subtracting avoids overflow and cannot wrap, as the total never exceeds the cap: with a
      // cap of 100 and 60 bytes held, a chunk of 41 is refused.
      if (chunk->size() > limits.max_bytes - all.size()) return util::error("The clipboard contents are too large.");
      all += *chunk;
    }
  }

  util::Status own(std::map<Atom, std::string> contents) {
    contents[atom("x-kde-passwordManagerHint")] = "secret";  // keeps it out of clipboard histories
    // The server ignores a claim older than the selection's last change, which a previous owner
    // that is just disconnecting can move past our timestamp: claim again with a fresh one.
    // Claimed even when already ours, so that watchers of the selection see the new contents.
    Time now = CurrentTime;
    // The first attempt always claims; the second and third run only while the server names
    // another owner.
    for (int attempt = 0; attempt < 3 && (attempt == 0 || XGetSelectionOwner(display, clipboard) != window);
         ++attempt) {
      now = server_time();
      XSetSelectionOwner(display, clipboard, window, now);
    }
    if (XGetSelectionOwner(display, clipboard) != window) {
      offered.clear();
      return util::error("Unable to take ownership of the clipboard.");
    }
    // Replaced only after the claim is confirmed. Requests that arrive in between wait in the
    // event queue until this job has finished.
    offered = std::move(contents);
    owned_since = now;
    return {};
  }

  std::map<Atom, std::string> text_contents(std::string_view text) {
    std::map<Atom, std::string> contents;
    for (const char* name : kTextTargets) contents[atom(name)] = std::string(text);
    return contents;
  }

  // ICCCM clipboard-manager hand-over: the manager copies every target before we go away.
  void hand_over_to_manager() {
    // Nothing to hand over if another program owns the clipboard by now.
    if (!own_targets() || XGetSelectionOwner(display, clipboard) != window) return;
    if (XGetSelectionOwner(display, manager) == None) return;
    XConvertSelection(display, manager, save_targets, None, window, CurrentTime);
    XFlush(display);
    XEvent event;
    // The manager fetches the contents through ordinary selection requests, which wait_for passes
    // to serve. The result is ignored: shutdown goes on after two seconds at the latest.
    wait_for([&](const XEvent& e) { return e.type == SelectionNotify && e.xselection.selection == manager; }, event,
             kManagerTimeout);
  }
};

X11Clipboard::X11Clipboard(X11ClipboardLimits limits) : worker_(std::make_unique<Worker>(limits)) {
  // Without a worker, every request returns the kNoDisplay error.
  if (!worker_->open()) worker_.reset();
}

X11Clipboard::~X11Clipboard() = default;

namespace {
constexpr const char* kNoDisplay = "The X display is not available.";
}

util::Result<std::vector<std::string>> X11Clipboard::read_files() {
  if (!worker_) return util::error(kNoDisplay);
  auto list = worker_->call<util::Result<std::string>>([this] { return worker_->read_target("text/uri-list"); });
  if (!list) return util::error(list.error());
  return paths_of_uri_list(*list);
}

util::Result<std::string> X11Clipboard::read_text() {
  if (!worker_) return util::error(kNoDisplay);
  // All three attempts run in one job, so no other request from this process comes between them.
  // An owner that never answers costs a second for each, and the error returned is the first one.
  return worker_->call<util::Result<std::string>>([this]() -> util::Result<std::string> {
    auto text = worker_->read_target("UTF8_STRING");
    if (text) return text;
    if (auto plain = worker_->read_target("text/plain;charset=utf-8")) return plain;
    // By X convention STRING is Latin-1, so it is tried last and converted.
    if (auto latin1 = worker_->read_target("STRING")) return latin1_to_utf8(*latin1);
    return text;
  });
}

util::Result<std::string> X11Clipboard::read_html() {
  if (!worker_) return util::error(kNoDisplay);
  auto html = worker_->call<util::Result<std::string>>([this] { return worker_->read_target("text/html"); });
  if (!html) return html;
  return html_as_utf8(*html);
}

util::Result<ClipboardImage> X11Clipboard::read_image() {
  if (!worker_) return util::error(kNoDisplay);
  auto png = worker_->call<util::Result<std::string>>([this] { return worker_->read_target("image/png"); });
  if (!png) return util::error(png.error());
  return png_clipboard_image(*png);
}

util::Status X11Clipboard::write_text(std::string_view text) {
  if (!worker_) return util::error(kNoDisplay);
  std::string copy(text);
  // Atoms are looked up inside the job because the connection belongs to the clipboard thread; the
  // reference to copy holds since call waits.
  return worker_->call<util::Status>([this, &copy] { return worker_->own(worker_->text_contents(copy)); });
}

util::Status X11Clipboard::write_html(std::string_view html, std::string_view text) {
  if (!worker_) return util::error(kNoDisplay);
  std::string h(html), t(text);
  return worker_->call<util::Status>([this, &h, &t] {
    // The plain text goes along for programs that cannot paste HTML.
    auto contents = worker_->text_contents(t);
    contents[worker_->atom("text/html")] = h;
    return worker_->own(std::move(contents));
  });
}

util::Status X11Clipboard::write_files(const std::vector<std::string>& paths) {
  if (!worker_) return util::error(kNoDisplay);
  std::string uris, plain;
  for (const std::string& path : paths) {
    uris += "file://" + percent_encode_path(path) + "\r\n";
    // Programs that take only text get the bare paths, one a line with no newline at the end: /a
    // and /b give "/a\n/b".
    plain += (plain.empty() ? "" : "\n") + path;
  }
  return worker_->call<util::Status>([&] {
    auto contents = worker_->text_contents(plain);
    contents[worker_->atom("text/uri-list")] = uris;
    return worker_->own(std::move(contents));
  });
}

util::Status X11Clipboard::write_image(const ClipboardImage& image) {
  if (!worker_) return util::error(kNoDisplay);
  std::string png(image.bytes.begin(), image.bytes.end());
  return worker_->call<util::Status>([&] {
    std::map<Atom, std::string> contents;
    // The bytes are offered unconverted, so the image must already be PNG. No text target is
    // offered with it.
    contents[worker_->atom("image/png")] = png;
    return worker_->own(std::move(contents));
  });
}

}  // namespace platform::linux_backend
