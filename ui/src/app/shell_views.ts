// The shell's views that a start never draws first (History, Dictionary, Settings with the model
// manager and the companion library): one module loaded on demand, so the main script stays small.
export { DictionaryView } from "../views/dictionary_view";
export { HistoryView } from "../views/history_view";
export { SettingsView } from "../views/settings_view";
export { UpdatesBlock } from "../views/updates_block";
