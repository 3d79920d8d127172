// Test-only page: the avatar picker alone, held by a parent that applies its choices the way the
// settings view does and records every callback in window.__changes. window.__setImage replaces
// the user's image record (null removes it).
import { render } from "preact";
import { useState } from "preact/hooks";
import type { CustomCompanionAvatar } from "../../../src/settings/settings_store";
import { CompanionLibrary } from "../../../src/views/companion_library";
import type { Motion } from "../../../src/companion/avatar_library";
import "../../../src/styles/tokens.css";
import "../../../src/styles/base.css";
import "../../../src/styles/companion.css";

const harness = window as unknown as { __changes: unknown[][]; __setImage: (image: CustomCompanionAvatar | null) => void };
harness.__changes = [];

function Parent() {
  const [avatar, setAvatar] = useState("dog");
  const [motion, setMotion] = useState<Motion>("natural");
  const [image, setImage] = useState<CustomCompanionAvatar | null>(null);
  harness.__setImage = setImage;
  return (
    <CompanionLibrary
      avatar={avatar}
      customAvatar={image}
      motion={motion}
      onAvatarChange={(id) => (harness.__changes.push(["avatar", id]), setAvatar(id))}
      onMotionChange={(m) => (harness.__changes.push(["motion", m]), setMotion(m))}
    />
  );
}

const root = document.getElementById("root");
if (root) render(<Parent />, root);
