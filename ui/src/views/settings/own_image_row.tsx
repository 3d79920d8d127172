// The companion's own image: a file chooser that reads as a button, and the removal. A chosen file is
// checked and read before it is kept; its errors show inline, and a late result of an older choice
// is dropped.
import { useMemo, useState } from "preact/hooks";
import { OwnImageUpload } from "../../settings/own_image_upload";
import { loadCustomAvatar, type CustomCompanionAvatar } from "../../settings/settings_store";

interface Props {
  image: CustomCompanionAvatar | null;
  onImage(image: CustomCompanionAvatar | null): void;
}

export const ownImageTypes = "image/png,image/jpeg,image/webp,image/gif";

export function OwnImageRow({ image, onImage }: Props) {
  const upload = useMemo(() => new OwnImageUpload((file) => loadCustomAvatar(file)), []);
  const [error, setError] = useState("");

  const choose = async (input: HTMLInputElement) => {
    const file = input.files?.[0];
    // Cleared so that choosing the same file again is a new choice.
    input.value = "";
    if (!file) return;
    const outcome = await upload.choose(file);
    if (outcome.kind === "stored") {
      setError("");
      onImage(outcome.image);
    } else if (outcome.kind === "failed") setError(outcome.text);
  };

  return (
    <div class="custom-avatar-row">
      <label class="avatar-upload-control">
        <span aria-hidden="true">{image ? "Replace my image" : "Add my image"}</span>
        <input
          type="file"
          accept={ownImageTypes}
          aria-label="Upload custom companion avatar"
          onChange={(e) => void choose(e.currentTarget as HTMLInputElement)}
        />
      </label>
      {image && (
        <button
          type="button"
          onClick={() => {
            upload.remove();
            setError("");
            onImage(null);
          }}
        >
          Remove custom
        </button>
      )}
      {error && (
        <p class="settings-inline-error" role="alert">
          {error}
        </p>
      )}
    </div>
  );
}
