// Sound cues, the clipboard marker, copy and paste.
#include "shell/command_support.h"

namespace shell::handlers {

Answer play_sound_cue(const App&, CommandArgs& args) {
  PARLUNE_ARG(cue, records::SoundCue, "cue");
  PARLUNE_OPT(variant, std::string, "variant");
  (void)cue, (void)variant;
  return not_built("play_sound_cue");
}

Answer paste_text(const App&, CommandArgs& args) {
  PARLUNE_ARG(text, std::string, "text");
  PARLUNE_OPT(marker, records::ClipboardMarker, "expectedClipboardMarker");
  (void)text, (void)marker;
  return not_built("paste_text");
}

Answer copy_text(const App&, CommandArgs& args) {
  PARLUNE_ARG(text, std::string, "text");
  (void)text;
  return not_built("copy_text");
}

Answer clipboard_marker(const App&, CommandArgs&) { return not_built("clipboard_marker"); }

}  // namespace shell::handlers
