// The main window's one emitter, made on first use, wired to the real settings record, local
// storage, the network and the build's service address. Its debug texts are discarded.
import { buildVersion } from "../bridge/shell_api";
import { loadSettings, saveSettings } from "../settings/settings_store";
import { AnalyticsEmitter, type AnalyticsSettings } from "./analytics_emitter";
import { appServiceBaseUrl } from "./app_service";
import { detectPlatform } from "./detect_platform";
import { anonymousInstallId, sha256Hex, uuidV4 } from "./install_identity";

// The analytics flags are not the root's: they are written by load, change, save.
export const storedAnalyticsSettings: AnalyticsSettings = {
  read: () => loadSettings(),
  update: (patch) => saveSettings({ ...loadSettings(), ...patch }),
};

function localStorageOrNone(): Storage | undefined {
  try {
    return globalThis.localStorage ?? undefined;
  } catch {
    return undefined;
  }
}

let instance: AnalyticsEmitter | null = null;

export function analyticsEmitter(): AnalyticsEmitter {
  instance ??= new AnalyticsEmitter({
    settings: storedAnalyticsSettings,
    storage: localStorageOrNone,
    fetch: (url, init) => globalThis.fetch(url, init),
    baseUrl: appServiceBaseUrl(),
    now: () => Date.now(),
    newUuid: () => uuidV4(),
    installIdHash: () => sha256Hex(anonymousInstallId(localStorageOrNone(), () => uuidV4())),
    context: () => ({ platform: detectPlatform(), appVersion: buildVersion() }),
    debug: () => {},
  });
  return instance;
}
