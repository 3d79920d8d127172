// Where the program keeps its data on this computer, and the button that opens its data folder.
import { useState } from "preact/hooks";
import { openDataFolder } from "../../bridge/commands";
import { storageRows, type DataLocationPaths } from "../../settings/data_locations_view";
import type { Texts } from "../../texts/texts_en";
import { Disclosure } from "../disclosure";

interface Props {
  copy: Texts["privacy"];
  paths: DataLocationPaths;
  // The native side answered with the folders in use.
  reported: boolean;
}

export function StorageBlock({ copy, paths, reported }: Props) {
  const [error, setError] = useState("");
  const open = () => {
    setError("");
    openDataFolder().catch(() => setError(copy.openFolderFailed));
  };
  return (
    <Disclosure class="privacy-storage advanced" summary={copy.storageTitle}>
      <p class="advanced-description">{reported ? copy.storageIntro : copy.storageIntroDefault}</p>
      <ul class="privacy-storage-list">
        {storageRows(copy.storage, paths).map((row) => (
          <li key={row.label}>
            <strong>{row.label}</strong> <span>{row.detail}</span>
          </li>
        ))}
      </ul>
      <button type="button" onClick={open}>
        {copy.openFolder}
      </button>
      {error && (
        <p class="settings-inline-error" role="alert">
          {error}
        </p>
      )}
    </Disclosure>
  );
}
