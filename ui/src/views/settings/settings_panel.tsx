// One section's panel: a title row with the section's icon and label as its heading.
import type { ComponentChildren } from "preact";
import type { SettingsSection } from "../../settings/settings_sections";
import { SettingsIcon } from "./settings_icons";

interface Props {
  section: SettingsSection;
  title: string;
  children: ComponentChildren;
}

export function SettingsPanel({ section, title, children }: Props) {
  return (
    <section class="side-panel" id={`settings-panel-${section}`} aria-labelledby={`settings-title-${section}`}>
      <div class="panel-title">
        <SettingsIcon name={section} />
        <h2 id={`settings-title-${section}`}>{title}</h2>
      </div>
      {children}
    </section>
  );
}
