// Settings › Privacy: the pledge, the Nimbra lock and why, history retention, what leaves the
// computer, usage statistics, every connection, the connection check, where data lives, where
// Nimbra audio goes, the permissions and the version.
import type { ComponentChildren } from "preact";
import { useRef, useState } from "preact/hooks";
import type { PermissionStatuses } from "../../bridge/native_types";
import type { TranscriptionModeStore } from "../../mode/transcription_mode";
import type { DataLocationPaths } from "../../settings/data_locations_view";
import type { PermissionTarget } from "../../settings/permission_rows";
import type { ServiceHosts } from "../../settings/service_hosts";
import type { AppSettings } from "../../settings/settings_store";
import type { Texts } from "../../texts/texts_en";
import { useTranscriptionMode } from "../use_transcription_mode";
import { ConnectionCheckBlock } from "./connection_check_block";
import { ConnectionsBlock } from "./connections_block";
import { HistoryRetentionPicker } from "./history_retention_picker";
import { PermissionList } from "./permission_list";
import { SettingsIcon } from "./settings_icons";
import { StorageBlock } from "./storage_block";
import { ToggleRow } from "./toggle_row";
import { UnlockNimbraDialog } from "./unlock_nimbra_dialog";
import { Disclosure } from "../disclosure";

export interface PrivacySectionProps {
  settings: AppSettings;
  texts: Texts;
  modeStore: TranscriptionModeStore;
  hosts: ServiceHosts;
  dataPaths: DataLocationPaths;
  dataReported: boolean;
  permissions: Partial<PermissionStatuses> | null;
  // The platform the program runs on; it decides what the clipboard paragraph promises.
  platform: string | null;
  version: string;
  updates?: ComponentChildren;
  onHistoryRetention(retention: AppSettings["historyRetention"]): void;
  onUsageStats(enabled: boolean): void;
  onOpenPermissionSettings(target: PermissionTarget): void;
  onRefreshNativeState(): void;
}

export function PrivacySection(p: PrivacySectionProps) {
  const { texts } = p;
  const audioPath = useRef<HTMLDetailsElement>(null);
  const showAudioPath = () => {
    const block = audioPath.current;
    if (!block) return;
    block.open = true;
    block.scrollIntoView({ block: "start" });
    block.querySelector("summary")?.focus();
  };
  return (
    <>
      <div class="privacy-pledge">
        <SettingsIcon name="shield" />
        <div>
          <strong>{texts.settingsText.localByDefaultTitle}</strong>
          <p>
            {texts.settingsText.engineLocalBody} {texts.settingsText.engineNimbraBody}
          </p>
        </div>
      </div>
      <LockRow store={p.modeStore} copy={texts.lock} />
      <Disclosure class="privacy-why advanced" summary={texts.lock.whyTitle}>
        {[texts.lock.whyP1, texts.lock.whyP2, texts.lock.whyP3, texts.lock.whyP4, texts.lock.whyP5].map((line) => (
          <p key={line}>{line}</p>
        ))}
        <button type="button" class="consent-link" onClick={showAudioPath}>
          {texts.lock.whyDetails}
        </button>
      </Disclosure>
      <HistoryRetentionPicker value={p.settings.historyRetention} copy={texts.historyRetention} onChange={p.onHistoryRetention} />
      <div class="privacy-network">
        <h3 class="settings-subheading">{texts.privacy.networkTitle}</h3>
        <p>{texts.privacy.networkAudio}</p>
        <p>{texts.privacy.networkRest}</p>
        <p>{p.platform === "linux" ? texts.privacy.clipboardLinux : texts.privacy.clipboard}</p>
      </div>
      <ToggleRow
        label={texts.settingsText.shareUsageStats}
        description={texts.settingsText.shareUsageStatsBody}
        checked={p.settings.anonymousUsageStatsEnabled}
        onChange={p.onUsageStats}
      />
      <ConnectionsBlock copy={texts.privacy} hosts={p.hosts} />
      <ConnectionCheckBlock copy={texts.diagnostics} hosts={p.hosts} />
      <StorageBlock copy={texts.privacy} paths={p.dataPaths} reported={p.dataReported} />
      <Disclosure class="privacy-audio-path advanced" summary={texts.privacy.audioPathTitle} detailsRef={audioPath}>
        {[texts.privacy.audioPathP1, texts.privacy.audioPathP2, texts.privacy.audioPathP3, texts.privacy.audioPathP4].map((line) => (
          <p key={line}>{line}</p>
        ))}
      </Disclosure>
      <PermissionList
        copy={texts.settingsText.permissions}
        statuses={p.permissions}
        onOpenSettings={p.onOpenPermissionSettings}
        onRefresh={p.onRefreshNativeState}
      />
      {/* The updates block shows the version itself. */}
      {p.updates ?? (
        <div class="version-row" role="group" aria-label="App version">
          <span>Version</span> <code>v{p.version}</code>
        </div>
      )}
    </>
  );
}

// The lock switch: on locks at once; off only asks, and the switch stays on until "Unlock".
function LockRow({ store, copy }: { store: TranscriptionModeStore; copy: Texts["lock"] }) {
  const { nimbraLocked, nimbraLockedAt } = useTranscriptionMode(store);
  const [asking, setAsking] = useState(false);
  return (
    <div class="privacy-lock">
      <ToggleRow
        label={copy.control}
        checked={nimbraLocked}
        onChange={(on) => (on ? store.lockNimbra() : setAsking(true))}
        description={nimbraLocked ? (nimbraLockedAt ? copy.lockedSince(nimbraLockedAt) : copy.lockedShort) : undefined}
      />
      {asking && (
        <UnlockNimbraDialog
          copy={copy}
          onKeep={() => setAsking(false)}
          onUnlock={() => {
            setAsking(false);
            store.unlockNimbra();
          }}
        />
      )}
    </div>
  );
}
