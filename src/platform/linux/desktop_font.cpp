/*
 * Reads the font setting from GTK and has Pango parse it down to the family; a missing settings
 * object, name or family gives an empty string.
 */
#include "platform/linux/desktop_font.h"

#include <gtk/gtk.h>

namespace platform::linux_backend {

std::string font_family_of(std::string_view description) {
  const std::string text(description);
  PangoFontDescription* font = pango_font_description_from_string(text.c_str());
  const char* family = pango_font_description_get_family(font);
  // The family text belongs to the description, so it is copied before the free.
  std::string out = family ? family : "";
  pango_font_description_free(font);
  return out;
}

std::string desktop_font_family() {
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return {};
  gchar* name = nullptr;
  g_object_get(settings, "gtk-font-name", &name, nullptr);
  std::string family = name ? font_family_of(name) : "";
  g_free(name);
  return family;
}

}  // namespace platform::linux_backend
