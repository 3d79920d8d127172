// The built-in operations on GTK. Arguments are read by kind and range before use; window sizes the
// pages set are logical pixels, positions and monitor areas are physical pixels (logical times the
// window's scale factor), as the pages expect.
#include "platform/linux/builtin_operations.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cmath>
#include <cstdint>

#include "config/command_access.h"
#include "platform/linux/bridge_message.h"
#include "platform/linux/deep_links.h"
#include "platform/linux/web_window.h"
#include "records/json.h"

namespace platform::linux_backend {
namespace {

constexpr const char* kMovedEvent = "shell://window-moved";
constexpr const char* kShortcutEvent = "shell://global-shortcut";
constexpr const char* kDragEndedEvent = "shell://window-drag-ended";
constexpr guint kDragPollMs = 40;
constexpr int kDragPollLimit = 3000;  // two minutes; a drag held longer is not watched further
// Bounds sizes and positions so that rounding them and casting to int cannot overflow.
constexpr double kMaxCoordinate = 1'000'000;

using Args = json::Value;

// A missing argument and one of another kind give the same error. An empty text is accepted, so a
// caller that needs a non-empty one must test for it.
util::Result<std::string> text_arg(const Args& args, const char* key) {
  const json::Value* v = args.find(key);
  if (!v || v->kind() != json::Kind::string) return util::error(std::string("Argument ") + key + " must be a text.");
  return v->as_string();
}

// Takes integer and floating JSON numbers alike, so 400 and 400.0 are the same argument. Both
// bounds are inclusive.
util::Result<double> number_arg(const Args& args, const char* key, double low, double high) {
  const json::Value* v = args.find(key);
  double n = 0;
  if (v && v->kind() == json::Kind::integer)
    n = v->as_integer().to_double();
  else if (v && v->kind() == json::Kind::floating)
    n = v->as_double();
  else
    return util::error(std::string("Argument ") + key + " must be a number.");
  // The finiteness test must stay: NaN compares false with both bounds and would otherwise count
  // as in range.
  if (!std::isfinite(n) || n < low || n > high)
    return util::error(std::string("Argument ") + key + " is out of range.");
  return n;
}

// Event names the pages use: letters, digits and - / : _ . (for example "parlune://update-available").
bool valid_event_name(const std::string& name) {
  if (name.empty() || name.size() > 128) return false;
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '/' || c == ':' || c == '_' || c == '.'))
      return false;
  return true;
}

// Writes the values as given; the caller has already multiplied them by the scale factor.
std::string point_json(int x, int y) {
  json::Writer w(json::Layout::compact);
  w.begin_object();
  w.key("x"), w.integer(x);
  w.key("y"), w.integer(y);
  w.end_object();
  return w.take();
}

std::string size_json(int width, int height) {
  json::Writer w(json::Layout::compact);
  w.begin_object();
  w.key("width"), w.integer(width);
  w.key("height"), w.integer(height);
  w.end_object();
  return w.take();
}

// GDK reports logical pixels, and the product is formed in 64 bits. At scale 2 a work area of 1920
// by 1040 is written as 3840 by 2080.
void write_rect(json::Writer& w, const GdkRectangle& r, int scale) {
  w.begin_object();
  w.key("position");
  w.begin_object();
  w.key("x"), w.integer(static_cast<std::int64_t>(r.x) * scale);
  w.key("y"), w.integer(static_cast<std::int64_t>(r.y) * scale);
  w.end_object();
  w.key("size");
  w.begin_object();
  w.key("width"), w.integer(static_cast<std::int64_t>(r.width) * scale);
  w.key("height"), w.integer(static_cast<std::int64_t>(r.height) * scale);
  w.end_object();
  w.end_object();
}

// Uses the monitor's own scale factor, so on a desktop with mixed scales each entry is converted
// by its own number. A monitor without a model gets a null name, which the page must expect.
void write_monitor(json::Writer& w, GdkMonitor* monitor) {
  int scale = gdk_monitor_get_scale_factor(monitor);
  GdkRectangle geometry, work;
  gdk_monitor_get_geometry(monitor, &geometry);
  gdk_monitor_get_workarea(monitor, &work);
  const char* model = gdk_monitor_get_model(monitor);
  w.begin_object();
  w.key("name");
  if (model)
    w.string(model);
  else
    w.null();
  w.key("position");
  w.begin_object();
  w.key("x"), w.integer(static_cast<std::int64_t>(geometry.x) * scale);
  w.key("y"), w.integer(static_cast<std::int64_t>(geometry.y) * scale);
  w.end_object();
  w.key("size");
  w.begin_object();
  w.key("width"), w.integer(static_cast<std::int64_t>(geometry.width) * scale);
  w.key("height"), w.integer(static_cast<std::int64_t>(geometry.height) * scale);
  w.end_object();
  w.key("workArea");
  write_rect(w, work, scale);
  w.key("scaleFactor"), w.f64(scale);
  w.end_object();
}

std::string monitors_json() {
  GdkDisplay* display = gdk_display_get_default();
  json::Writer w(json::Layout::compact);
  w.begin_array();
  // The display is tested in the loop condition, so without one the result is an empty array
  // rather than an error.
  for (int i = 0; display && i < gdk_display_get_n_monitors(display); ++i)
    write_monitor(w, gdk_display_get_monitor(display, i));
  w.end_array();
  return w.take();
}

// A null monitor becomes the JSON text null, which lets callers pass on a failed lookup without a
// test of their own.
std::string one_monitor_json(GdkMonitor* monitor) {
  if (!monitor) return "null";
  json::Writer w(json::Layout::compact);
  write_monitor(w, monitor);
  return w.take();
}

std::string bool_json(bool b) { return b ? "true" : "false"; }

std::string string_json(std::string_view text) {
  json::Writer w(json::Layout::compact);
  w.string(text);
  return w.take();
}

}  // namespace

BuiltinOperations::BuiltinOperations(const config::AppContext& context, Hooks hooks)
    : context_(context), hooks_(std::move(hooks)) {}

// Three gates in order: access, payload form, then run, which parses the arguments. A refused
// caller therefore learns nothing about whether its arguments were valid. All paths meet at the
// single respond call, so a command is answered once.
void BuiltinOperations::invoke(const std::string& caller, bool from_app_origin, platform::CommandCall call) {
  platform::CommandAnswer answer;
  if (!config::command_allowed(config::command_access_table(), call.name, caller, from_app_origin)) {
    // The name comes from the page, so it goes through shown_id to keep a long one from being
    // repeated in full.
    answer = {false, shown_id(call.name) + " not allowed for the window " + caller + "."};
  } else if (call.bytes_payload) {
    answer = {false, shown_id(call.name) + " takes a JSON object of arguments."};
  } else {
    auto result = run(caller, call.name, call.args_json);
    answer = result ? platform::CommandAnswer{true, *result} : platform::CommandAnswer{false, result.error()};
  }
  if (call.respond) call.respond(std::move(answer));
}

// Reports a window's position to its own page whenever it changes. The handler stays connected to
// the widget and calls back through a plain pointer, so this object must live at least as long as
// the widget.
void BuiltinOperations::watch_moves(WebWindow& window) {
  GtkWidget* widget = window.gtk_window();
  if (!widget) return;
  struct Watch {
    BuiltinOperations* self;
    std::string label;
    int x = INT32_MIN, y = INT32_MIN;
  };
  // The start position of INT32_MIN matches no real one, so the first configure event is reported.
  // The signal's closure owns the record and deletes it when the handler is disconnected, at the
  // latest with the widget.
  auto* watch = new Watch{this, window.label()};
  g_signal_connect_data(
      widget, "configure-event", G_CALLBACK((+[](GtkWidget* w, GdkEventConfigure*, gpointer data) -> gboolean {
        auto* watch = static_cast<Watch*>(data);
        int x = 0, y = 0;
        gtk_window_get_position(GTK_WINDOW(w), &x, &y);
        int scale = gtk_widget_get_scale_factor(w);
        // Scaling comes before the comparison, so a changed scale factor counts as a move even
        // where the logical position is the same: 100 at scale 1 is 100, at scale 2 it is 200.
        x *= scale, y *= scale;
        // Configure events also arrive for size changes, and this test drops those that leave the
        // position alone. Returning FALSE here and below lets GTK go on with its own handling of
        // the event.
        if (x == watch->x && y == watch->y) return FALSE;
        watch->x = x, watch->y = y;
        json::Writer out(json::Layout::compact);
        out.begin_object();
        out.key("label"), out.string(watch->label);
        out.key("x"), out.integer(x);
        out.key("y"), out.integer(y);
        out.end_object();
        if (watch->self->hooks_.emit) watch->self->hooks_.emit(kMovedEvent, watch->label, out.take());
        return FALSE;
      })),
      watch, +[](gpointer data, GClosure*) { delete static_cast<Watch*>(data); }, static_cast<GConnectFlags>(0));
}

namespace {

// Tells the web view that the button is up, as it saw the press but never the release.
void release_button(GtkWidget* widget, GdkDevice* pointer) {
  GdkWindow* window = gtk_widget_get_window(widget);
  // Without a realized widget or a pointer device there is nothing to address the event to.
  if (!window || !pointer) return;
  GdkEvent* event = gdk_event_new(GDK_BUTTON_RELEASE);
  // gdk_event_free releases the event's window, so the event needs a reference of its own; without
  // it the widget's reference would be dropped.
  event->button.window = GDK_WINDOW(g_object_ref(window));
  event->button.send_event = TRUE;
  event->button.time = GDK_CURRENT_TIME;
  event->button.button = 1;
  // The state describes the buttons just before the event, so a release of button 1 still carries
  // the button 1 mask.
  event->button.state = GDK_BUTTON1_MASK;
  // An event carries its position twice: relative to the window here, and relative to the root
  // window in x_root and y_root below.
  gdk_window_get_device_position_double(window, pointer, &event->button.x, &event->button.y, nullptr);
  int root_x = 0, root_y = 0;
  gdk_device_get_position(pointer, nullptr, &root_x, &root_y);
  event->button.x_root = root_x;
  event->button.y_root = root_y;
  gdk_event_set_device(event, pointer);
  gtk_widget_event(widget, event);
  gdk_event_free(event);
}

}  // namespace

// The window manager holds the pointer during a move it runs, so the page never sees the button go
// up; the button state is polled instead, and the end is told to the view and to the window's page.
void BuiltinOperations::watch_drag_end(const std::string& label, GdkDevice* pointer) {
  struct Watch {
    std::function<bool(std::string_view, std::string_view, std::string_view)> emit;
    std::function<WebWindow*(std::string_view)> find_window;
    std::string label;
    GdkDevice* pointer;
    int ticks = 0;
  };
  // The record copies the hooks and the label instead of keeping this object, so the timer does
  // not depend on its lifetime. The timeout's destroy function deletes the record when the source
  // is removed.
  auto* watch = new Watch{hooks_.emit, hooks_.find_window, label, pointer};
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, kDragPollMs,
      +[](gpointer data) -> gboolean {
        auto* watch = static_cast<Watch*>(data);
        // Starts empty, so without a pointer device the button reads as up and the first tick ends
        // the watch.
        GdkModifierType mask{};
        if (watch->pointer)
          gdk_window_get_device_position(gdk_get_default_root_window(), watch->pointer, nullptr, nullptr, &mask);
        // Ticks are counted only while the button is down. The 3000th such tick fails the test, so
        // after about 3000 * 40 ms = 120 s the end is reported even if the button is still held.
        if ((mask & GDK_BUTTON1_MASK) && ++watch->ticks < kDragPollLimit) return G_SOURCE_CONTINUE;
        // The window is looked up again by label because it may have closed during the drag; the
        // view step is then skipped, while the event is still emitted.
        WebWindow* window = watch->find_window ? watch->find_window(watch->label) : nullptr;
        if (window && window->view()) release_button(GTK_WIDGET(window->view()), watch->pointer);
        json::Writer out(json::Layout::compact);
        out.begin_object();
        out.key("label"), out.string(watch->label);
        out.end_object();
        if (watch->emit) watch->emit(kDragEndedEvent, watch->label, out.take());
        return G_SOURCE_REMOVE;
      },
      watch, +[](gpointer data) { delete static_cast<Watch*>(data); });
}

util::Result<std::string> BuiltinOperations::run(const std::string& caller, const std::string& name,
                                                 const std::string& args_json) {
  // An empty argument text counts as an empty object, so commands without arguments need not send
  // one.
  auto parsed = json::parse(args_json.empty() ? "{}" : args_json);
  if (!parsed) return util::error(parsed.error());
  const Args& args = *parsed;
  if (args.kind() != json::Kind::object) return util::error(shown_id(name) + " takes a JSON object of arguments.");
  // The part before the first colon: "window" for "window:show". Without a colon, find returns
  // npos and the whole name is taken.
  std::string_view facility = std::string_view(name).substr(0, name.find(':'));

  if (facility == "window") {
    // The monitor list and the primary monitor are answered before the label is read, since they
    // concern no window.
    if (name == "window:available_monitors") return monitors_json();
    if (name == "window:primary_monitor") {
      GdkDisplay* display = gdk_display_get_default();
      return one_monitor_json(display ? gdk_display_get_primary_monitor(display) : nullptr);
    }
    auto label = text_arg(args, "label");
    if (!label) return util::error(label.error());
    WebWindow* window = hooks_.find_window ? hooks_.find_window(*label) : nullptr;
    GtkWidget* widget = window ? window->gtk_window() : nullptr;
    // An unknown label, an unset hook and a window without a widget all end here, so the code
    // below can rely on both window and widget.
    if (!widget) return util::error("There is no window " + shown_id(*label) + ".");
    GtkWindow* gtk = GTK_WINDOW(widget);
    int scale = gtk_widget_get_scale_factor(widget);
    // The comma expression runs the action first and then yields the JSON text null as the answer.
    if (name == "window:show") return (window->show(), std::string("null"));
    if (name == "window:hide") return (window->hide(), std::string("null"));
    if (name == "window:set_focus") return (window->focus(), std::string("null"));
    if (name == "window:unminimize") return (window->unminimize(), std::string("null"));
    if (name == "window:is_visible") return bool_json(window->visible());
    if (name == "window:is_focused") return bool_json(gtk_window_is_active(gtk));
    // window:set_size turns GTK's resizable flag on for a fixed-size window, so the flag alone
    // would give the wrong answer; the mark it leaves on the widget corrects it.
    if (name == "window:is_resizable")
      return bool_json(gtk_window_get_resizable(gtk) && !g_object_get_data(G_OBJECT(widget), "parlune-fixed-size"));
    if (name == "window:is_decorated") return bool_json(gtk_window_get_decorated(gtk));
    // GTK returns null for a window without a title, and a string cannot be built from null.
    if (name == "window:title") return string_json(gtk_window_get_title(gtk) ? gtk_window_get_title(gtk) : "");
    if (name == "window:scale_factor") return std::to_string(scale);
    if (name == "window:outer_position" || name == "window:inner_position") {
      int x = 0, y = 0;
      gtk_window_get_position(gtk, &x, &y);
      return point_json(x * scale, y * scale);
    }
    if (name == "window:outer_size" || name == "window:inner_size") {
      int width = 0, height = 0;
      // A hidden window is laid out again only when shown: report the size it will be given.
      if (gtk_widget_get_mapped(widget))
        gtk_window_get_size(gtk, &width, &height);
      else
        gtk_window_get_default_size(gtk, &width, &height);
      // The answer is in physical pixels while window:set_size takes logical ones: a window set to
      // 400 by 300 at scale 2 reads back as 800 by 600. A page must divide by the scale factor
      // before sending a size back.
      return size_json(width * scale, height * scale);
    }
    if (name == "window:current_monitor") {
      // The GdkWindow exists only once the widget is realized; before that the answer is null.
      GdkWindow* gdk_window = gtk_widget_get_window(widget);
      return one_monitor_json(gdk_window ? gdk_display_get_monitor_at_window(gdk_display_get_default(), gdk_window)
                                         : nullptr);
    }
    if (name == "window:set_size") {
      // The lower bound of 1 refuses zero and negative sizes. Both arguments are read before
      // either error is returned, and a width error wins.
      auto width = number_arg(args, "width", 1, kMaxCoordinate);
      auto height = number_arg(args, "height", 1, kMaxCoordinate);
      if (!width) return util::error(width.error());
      if (!height) return util::error(height.error());
      auto [w, h] = size_within_minimum(
          window->definition(), {static_cast<int>(std::lround(*width)), static_cast<int>(std::lround(*height))});
      // A fixed-size window: GTK would size it by the web view's preferred size, which follows the
      // current viewport, so it is pinned by equal minimum and maximum hints instead; the user still
      // cannot resize it.
      if (!gtk_window_get_resizable(gtk) || g_object_get_data(G_OBJECT(widget), "parlune-fixed-size")) {
        // The mark has to be kept because resizable is turned on a few lines below. On the next
        // call only the mark still tells that the window is of fixed size and needs new hints.
        g_object_set_data(G_OBJECT(widget), "parlune-fixed-size", GINT_TO_POINTER(1));
        // Clears an explicit size request on the child, which would otherwise act as a minimum and
        // could keep the window larger than the new size.
        if (GtkWidget* child = gtk_bin_get_child(GTK_BIN(widget))) gtk_widget_set_size_request(child, -1, -1);
        GdkGeometry hints{};
        // Equal minimum and maximum leave the user no room to resize. They must be renewed with
        // each new size, or the old pair would hold the window at its former one.
        hints.min_width = hints.max_width = w;
        hints.min_height = hints.max_height = h;
        gtk_window_set_resizable(gtk, TRUE);
        gtk_window_set_geometry_hints(gtk, nullptr, &hints,
                                      static_cast<GdkWindowHints>(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
      }
      // The default size is what a hidden window reports and gets when shown.
      gtk_window_set_default_size(gtk, w, h);
      // A new default size does not change a window that is already showing; this call does.
      gtk_window_resize(gtk, w, h);
      return std::string("null");
    }
    if (name == "window:set_position") {
      // Negative positions are valid, as a window may lie partly beyond the left or top edge.
      auto x = number_arg(args, "x", -kMaxCoordinate, kMaxCoordinate);
      auto y = number_arg(args, "y", -kMaxCoordinate, kMaxCoordinate);
      if (!x) return util::error(x.error());
      if (!y) return util::error(y.error());
      // Physical pixels are turned into the logical ones GTK works with, rounding halves away from
      // zero. At scale 2 an x of 301 becomes 150.5 and then 151, which is physical pixel 302, so
      // an odd position can shift by one.
      window->move(static_cast<int>(std::lround(*x / scale)), static_cast<int>(std::lround(*y / scale)));
      return std::string("null");
    }
    if (name == "window:start_dragging") {
      GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
      GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
      int x = 0, y = 0;
      // The drag starts from the pointer's current place in root coordinates, since the page sends
      // none.
      if (pointer) gdk_device_get_position(pointer, nullptr, &x, &y);
      gtk_window_begin_move_drag(gtk, 1, x, y, gtk_get_current_event_time());
      // The answer goes out while the drag is still running; the page learns of its end from the
      // drag-ended event. The watch follows the label in the arguments, which need not be the
      // caller's.
      watch_drag_end(*label, pointer);
      return std::string("null");
    }
    // Reached only after the label was resolved, so an unknown command for a missing window
    // reports the missing window.
    return util::error(shown_id(name) + " is not available on this platform.");
  }

  if (facility == "event") {
    auto event = text_arg(args, "event");
    if (!event) return util::error(event.error());
    if (!valid_event_name(*event)) return util::error("Invalid event name: " + shown_id(*event));
    if (name == "event:listen" && hooks_.listening) hooks_.listening(caller, *event);
    if (name == "event:listen" || name == "event:unlisten") return std::string("null");
    // Moves and shortcut presses come from the shell alone; a page cannot fake them.
    if (event->rfind("shell://", 0) == 0) return util::error("Events named " + *event + " are sent by the shell only.");
    const json::Value* payload = args.find("payload");
    // The payload is written anew from the parsed value, and a missing one is sent as null.
    std::string payload_json = payload ? json::write_compact(*payload) : "null";
    std::string target;
    if (name == "event:emit_to") {
      auto t = text_arg(args, "target");
      if (!t) return util::error(t.error());
      target = *t;
      // An empty target is what an event without a named window carries, so an empty text here
      // would turn a message for one window into an untargeted one.
      if (target.empty()) return util::error("Argument target must name a window.");
    }
    if (hooks_.emit) hooks_.emit(*event, target, payload_json);
    return std::string("null");
  }

  if (facility == "app") {
    if (name == "app:version") return string_json(context_.identity.version);
    if (name == "app:name") return string_json(context_.identity.name);
    if (name == "app:identifier") return string_json(context_.identity.identifier);
    if (name == "app:shell_version") {
      // These functions report the WebKit library loaded at run time, which may differ from the
      // one the program was built against.
      return string_json(std::to_string(webkit_get_major_version()) + "." + std::to_string(webkit_get_minor_version()) +
                         "." + std::to_string(webkit_get_micro_version()));
    }
    if (name == "app:supports_multiple_windows") return std::string("true");
    return util::error(shown_id(name) + " is not available on this platform.");
  }

  if (facility == "global_shortcut") {
    // The query takes a single text under "shortcut", whereas the code after it reads an array
    // under "shortcuts".
    if (name == "global_shortcut:is_registered") {
      auto shortcut = text_arg(args, "shortcut");
      if (!shortcut) return util::error(shortcut.error());
      return bool_json(shortcuts_.is_registered(*shortcut));
    }
    const json::Value* list = args.find("shortcuts");
    // The order of the tests matters: the kind is known to be an array before its size is read,
    // and the size is known to be 1 before element 0 is touched.
    if (!list || list->kind() != json::Kind::array || list->as_array().size() != 1 ||
        list->as_array()[0].kind() != json::Kind::string)
      return util::error("Argument shortcuts must hold one shortcut text.");
    const std::string& shortcut = list->as_array()[0].as_string();
    if (name == "global_shortcut:unregister") {
      auto status = shortcuts_.unregister_shortcut(shortcut);
      if (!status) return util::error(status.error());
      return std::string("null");
    }
    // The upper bound is the largest unsigned 32-bit value, which a double holds exactly. A
    // fraction is cut off by the cast below, so 7.9 becomes channel 7.
    auto channel = number_arg(args, "channel", 0, 4294967295.0);
    if (!channel) return util::error(channel.error());
    auto channel_id = static_cast<std::uint64_t>(*channel);
    // The callback runs long after this call has returned, so it holds copies of the caller and
    // the channel. It also uses this object's hooks and counter, so the object must outlive the
    // registration. Events go to the window that registered the shortcut.
    auto status =
        shortcuts_.register_shortcut(shortcut, [this, caller, channel_id](const std::string& text, bool pressed) {
          json::Writer w(json::Layout::compact);
          w.begin_object();
          w.key("channel"), w.unsigned_integer(channel_id);
          w.key("shortcut"), w.string(text);
          // One counter serves all shortcuts, and a press and its release each take a number of
          // their own.
          w.key("id"), w.unsigned_integer(next_shortcut_event_++);
          w.key("state"), w.string(pressed ? "Pressed" : "Released");
          w.end_object();
          if (hooks_.emit) hooks_.emit(kShortcutEvent, caller, w.take());
        });
    if (!status) return util::error(status.error());
    return std::string("null");
  }

  if (name == "deep_link:get_current")
    return deep_links_json(hooks_.current_deep_links ? hooks_.current_deep_links() : std::vector<std::string>{});
  // Takes names of unknown facilities and those without one, so an unhandled command gets an error
  // rather than no answer.
  return util::error(shown_id(name) + " is not available on this platform.");
}

}  // namespace platform::linux_backend
