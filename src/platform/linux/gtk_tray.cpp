// GtkStatusIcon is deprecated in GTK 3 but is the one tray facility GTK itself offers; its use is
// confined to this file. Items, menu and icon hold references until the tray is destroyed, and
// every signal handler reaches the core only through the handlers given with the icon.
#include "platform/linux/gtk_tray.h"

#include <gtk/gtk.h>

#include <utility>

// The matching end macro closes the file, so deprecation warnings are silenced for this code but
// not for the headers included above.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace platform::linux_backend {
namespace {

// Owns one reference to its GtkMenuItem. A new widget starts with a floating reference, and
// g_object_ref_sink turns it into an owned one, so the item outlives any menu it was appended to
// and set_text stays usable.
class GtkTrayItem : public TrayStatusItem {
 public:
  GtkTrayItem(const TrayMenuEntry& entry)
      : id(entry.id), widget(GTK_WIDGET(g_object_ref_sink(gtk_menu_item_new_with_label(entry.text.c_str())))) {
    gtk_widget_set_sensitive(widget, entry.enabled);
  }
  ~GtkTrayItem() override { g_object_unref(widget); }

  util::Status set_text(std::string_view text) override {
    // GTK expects a NUL-terminated string, which a string_view does not promise, hence the
    // temporary copy.
    gtk_menu_item_set_label(GTK_MENU_ITEM(widget), std::string(text).c_str());
    return {};
  }

  std::string id;
  GtkWidget* widget;
};

// A pixbuf holding its own copy of the pixels.
GdkPixbuf* pixbuf_of(int width, int height, std::span<const std::uint8_t> rgba) {
  // g_bytes_new copies the pixels and the pixbuf takes its own reference to that copy, so the
  // caller's buffer may go away afterwards. Rows are tightly packed RGBA: a width of 24 gives a
  // stride of 96 bytes.
  GBytes* bytes = g_bytes_new(rgba.data(), rgba.size());
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, width, height, width * 4);
  g_bytes_unref(bytes);
  return pixbuf;
}

}  // namespace

// The state behind one tray icon. Signal handlers keep a plain pointer to it, so it must stay at
// one heap address for as long as they are connected.
struct GtkTray::Icon {
  TrayIconOptions options;
  GtkStatusIcon* status_icon = nullptr;
  GtkWidget* menu = nullptr;

  // This body runs before the members are destroyed, so options, which the handlers read, still
  // exists while the GTK objects are released.
  ~Icon() {
    if (status_icon) g_object_unref(status_icon);
    if (menu) g_object_unref(menu);
  }
};

// Constructor and destructor are defined here because destroying the map of unique_ptr needs the
// complete Icon type, which the header only declares.
GtkTray::GtkTray() = default;
GtkTray::~GtkTray() = default;

util::Result<std::shared_ptr<TrayStatusItem>> GtkTray::make_menu_item(const TrayMenuEntry& entry) {
  return std::shared_ptr<TrayStatusItem>(std::make_shared<GtkTrayItem>(entry));
}

util::Status GtkTray::make_icon(TrayIconOptions options) {
  const auto& image = options.image;
  // The sign test comes first because a negative size would turn huge in the cast. Multiplying as
  // size_t avoids int overflow; a 32 by 32 image must bring exactly 4096 bytes.
  if (image.width <= 0 || image.height <= 0 ||
      image.rgba.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4)
    return util::error("the tray icon's image has the wrong size");

  auto icon = std::make_unique<Icon>();
  icon->menu = GTK_WIDGET(g_object_ref_sink(gtk_menu_new()));
  for (const auto& item : options.menu) {
    // The cast yields null for an empty pointer as well as for an item of another type, and both
    // are refused.
    auto* gtk_item = dynamic_cast<GtkTrayItem*>(item.get());
    if (!gtk_item) return util::error("the tray menu holds an item of another tray");
    gtk_menu_shell_append(GTK_MENU_SHELL(icon->menu), gtk_item->widget);
    gtk_widget_show(gtk_item->widget);
  }

  GdkPixbuf* pixbuf = pixbuf_of(image.width, image.height, image.rgba);
  icon->status_icon = gtk_status_icon_new_from_pixbuf(pixbuf);
  g_object_unref(pixbuf);
  if (!icon->status_icon) return util::error("the tray icon could not be created");
  gtk_status_icon_set_title(icon->status_icon, options.id.c_str());
  gtk_status_icon_set_tooltip_text(icon->status_icon, options.tooltip.c_str());

  // From here on the local reference to the image must not be used, since options has been moved
  // from. The move comes before the signals are connected because the handlers read their
  // callbacks through the Icon.
  icon->options = std::move(options);
  Icon* raw = icon.get();
  for (const auto& item : raw->options.menu) {
    // The loop above has already refused foreign items, so an unchecked cast is enough.
    auto* gtk_item = static_cast<GtkTrayItem*>(item.get());
    using Target = std::pair<Icon*, std::string>;
    // Each connection owns its Target, a pair of the Icon and a copy of the item's id. GLib calls
    // the second lambda to delete it when the closure is destroyed.
    g_signal_connect_data(gtk_item->widget, "activate", G_CALLBACK((+[](GtkMenuItem*, gpointer data) {
                            auto* target = static_cast<Target*>(data);
                            if (target->first->options.on_menu_event) target->first->options.on_menu_event(target->second);
                          })),
                          new Target(raw, gtk_item->id),
                          +[](gpointer data, GClosure*) { delete static_cast<Target*>(data); }, GConnectFlags(0));
  }
  g_signal_connect(raw->status_icon, "button-release-event",
                   G_CALLBACK((+[](GtkStatusIcon*, GdkEventButton* event, gpointer data) -> gboolean {
                     auto* icon = static_cast<Icon*>(data);
                     auto kind = event->button == GDK_BUTTON_PRIMARY && event->type == GDK_BUTTON_RELEASE
                                     ? TrayIconEvent::left_button_released
                                     : TrayIconEvent::other;
                     // The menu opens before the core hears of the click. Releases of other
                     // buttons skip the menu here but are still reported, as TrayIconEvent::other.
                     if (kind == TrayIconEvent::left_button_released && icon->options.menu_on_left_click) {
                       gtk_menu_popup_at_pointer(GTK_MENU(icon->menu), reinterpret_cast<GdkEvent*>(event));
                     }
                     if (icon->options.on_icon_event) icon->options.on_icon_event(kind);
                     return FALSE;
                   })),
                   raw);
  // A tray slot of another size gets the icon drawn for that size, not the first image scaled.
  g_signal_connect(raw->status_icon, "size-changed",
                   G_CALLBACK((+[](GtkStatusIcon* status_icon, gint size, gpointer data) -> gboolean {
                     auto* icon = static_cast<Icon*>(data);
                     // Returning FALSE tells GTK the icon was not updated, so it scales the
                     // present image itself. The limit keeps a request to at most 1024 x 1024 x 4
                     // bytes, 4 MiB.
                     if (!icon->options.draw_at || size <= 0 || size > 1024) return FALSE;
                     auto rgba = icon->options.draw_at(size);
                     if (rgba.size() != static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4)
                       return FALSE;
                     GdkPixbuf* drawn = pixbuf_of(size, size, rgba);
                     gtk_status_icon_set_from_pixbuf(status_icon, drawn);
                     g_object_unref(drawn);
                     return TRUE;
                   })),
                   raw);
  g_signal_connect(raw->status_icon, "popup-menu",
                   G_CALLBACK((+[](GtkStatusIcon*, guint, guint, gpointer data) {
                     auto* icon = static_cast<Icon*>(data);
                     // Without a trigger event GTK falls back on the current one to place the
                     // menu.
                     gtk_menu_popup_at_pointer(GTK_MENU(icon->menu), nullptr);
                   })),
                   raw);
  gtk_status_icon_set_visible(raw->status_icon, TRUE);
  std::string id = raw->options.id;
  // Using an id again replaces the earlier entry and destroys its Icon. Moving the unique_ptr
  // leaves the object where it is, so the pointers held by the handlers stay valid.
  icons_.insert_or_assign(id, std::move(icon));
  return {};
}

util::Status GtkTray::set_tooltip(std::string_view id, std::string_view text) {
  auto it = icons_.find(id);
  // An unknown id counts as success and changes nothing.
  if (it == icons_.end()) return {};
  gtk_status_icon_set_tooltip_text(it->second->status_icon, std::string(text).c_str());
  return {};
}

}  // namespace platform::linux_backend

G_GNUC_END_IGNORE_DEPRECATIONS
