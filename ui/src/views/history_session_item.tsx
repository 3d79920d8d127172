// One saved dictation in the history list: title, text, details and its actions. Only the export
// stays available while another history operation runs. An entry renders again only when its
// session or the busy state changes, so a search keystroke costs the entries that appear.
import { Component } from "preact";
import type { LocalSession } from "../bridge/native_types";
import type { CopyKind } from "../history/history_store";
import { sessionDetails } from "../history/session_search";
import { IconButton } from "./icon_button";
import { CopyIcon, DownloadIcon, PasteIcon, RawIcon, TrashIcon } from "./list_icons";

interface Props {
  session: LocalSession;
  idle: boolean;
  onDelete: (session: LocalSession) => void;
  onCopy: (session: LocalSession, kind: CopyKind) => void;
  onPaste: (session: LocalSession) => void;
  onExport: (session: LocalSession) => void;
}

export class HistorySessionItem extends Component<Props> {
  shouldComponentUpdate(next: Props) {
    return next.session !== this.props.session || next.idle !== this.props.idle;
  }

  render() {
    return <Entry {...this.props} />;
  }
}

function Entry({ session: s, idle, onDelete, onCopy, onPaste, onExport }: Props) {
  return (
    <li class="session-item">
      <h3>{s.title}</h3>
      <p class="session-text">{s.text}</p>
      <p class="session-details">{sessionDetails(s)}</p>
      <div class="item-actions">
        {s.rawText && (
          <IconButton label="Copy raw transcript" disabled={!idle} onClick={() => onCopy(s, "raw")}>
            <RawIcon />
          </IconButton>
        )}
        <IconButton label="Copy final text" disabled={!idle} onClick={() => onCopy(s, "final")}>
          <CopyIcon />
        </IconButton>
        <IconButton label="Export markdown" onClick={() => onExport(s)}>
          <DownloadIcon />
        </IconButton>
        <IconButton label="Paste final text" tone="primary" disabled={!idle} onClick={() => onPaste(s)}>
          <PasteIcon />
        </IconButton>
        <IconButton label="Delete message" tone="danger" disabled={!idle} onClick={() => onDelete(s)}>
          <TrashIcon />
        </IconButton>
      </div>
    </li>
  );
}
