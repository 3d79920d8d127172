// Where the storage list says the program keeps its data: the platform's standard folders until the
// native side answers with the folders it really uses. The web view's folder is never reported, so
// it always comes from the standard table. Answers are checked field by field: only non-empty texts
// replace a standard path.
import type { StorageRow } from "../texts/texts_en";

export interface DataLocationPaths {
  historyDb: string;
  modelsRoot: string;
  workDir: string;
  cacheDir: string;
  webViewDir: string;
}

const reportedKeys = ["historyDb", "modelsRoot", "workDir", "cacheDir"] as const;

export function defaultDataLocations(platform: string | null, identifier: string): DataLocationPaths {
  if (platform === "windows")
    return {
      historyDb: "%LOCALAPPDATA%\\Parlune\\local.sqlite3",
      modelsRoot: "%LOCALAPPDATA%\\Parlune\\quiren\\models",
      workDir: "%LOCALAPPDATA%\\Parlune\\quiren\\work",
      cacheDir: `%LOCALAPPDATA%\\${identifier}`,
      webViewDir: `%LOCALAPPDATA%\\${identifier}\\EBWebView`,
    };
  // The XDG data folder, as the desktop backend resolves it without overrides.
  if (platform === "linux")
    return {
      historyDb: "~/.local/share/Parlune/local.sqlite3",
      modelsRoot: "~/.local/share/Parlune/quiren/models",
      workDir: "~/.local/share/Parlune/quiren/work",
      cacheDir: `~/.local/share/${identifier}`,
      webViewDir: `~/.local/share/${identifier}/webview`,
    };
  return {
    historyDb: "~/Library/Application Support/Parlune/local.sqlite3",
    modelsRoot: "~/Library/Application Support/Parlune/quiren/models",
    workDir: "~/Library/Application Support/Parlune/quiren/work",
    cacheDir: `~/Library/Application Support/${identifier}`,
    webViewDir: `~/Library/WebKit/${identifier}`,
  };
}

// The paths of a `data_locations` answer that are usable; none when the answer is no object.
export function reportedDataLocations(answer: unknown): Partial<DataLocationPaths> | null {
  if (!answer || typeof answer !== "object" || Array.isArray(answer)) return null;
  const record = answer as Record<string, unknown>;
  const paths: Partial<DataLocationPaths> = {};
  for (const key of reportedKeys) {
    const value = record[key];
    if (typeof value === "string" && value.trim() !== "") paths[key] = value;
  }
  return paths;
}

export function shownDataLocations(defaults: DataLocationPaths, reported: Partial<DataLocationPaths> | null): DataLocationPaths {
  return reported ? { ...defaults, ...reported, webViewDir: defaults.webViewDir } : defaults;
}

// The storage rows with their placeholders replaced by the paths.
export function storageRows(rows: StorageRow[], paths: DataLocationPaths): StorageRow[] {
  return rows.map((row) => ({
    label: row.label,
    detail: row.detail.replace(/\{(historyDb|modelsRoot|workDir|cacheDir|webViewDir)\}/g, (_, key: keyof DataLocationPaths) => paths[key]),
  }));
}
