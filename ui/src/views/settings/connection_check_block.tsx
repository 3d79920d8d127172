// The connection check: runs the native check on request and shows its report, one entry per
// service in the order received. The block's own texts are English; the app-service entry and the
// IT note follow the display language.
import { useEffect, useRef, useState } from "preact/hooks";
import { networkDiagnosticsCheck } from "../../bridge/commands";
import { errorText } from "../../bridge/native_bridge";
import type { DiagnosticsReport } from "../../bridge/native_types";
import { readDiagnosticsReport, shownReportItem } from "../../settings/connection_report";
import { withHosts, type ServiceHosts } from "../../settings/service_hosts";
import type { Texts } from "../../texts/texts_en";
import { SettingsIcon } from "./settings_icons";

interface Props {
  copy: Texts["diagnostics"];
  hosts: ServiceHosts;
}

const failureText = (error: unknown) => errorText(error, "Connection check failed.");

export function ConnectionCheckBlock({ copy, hosts }: Props) {
  const [report, setReport] = useState<DiagnosticsReport | null>(null);
  const [running, setRunning] = useState(false);
  const [error, setError] = useState("");
  const live = useRef(true);
  useEffect(
    () => () => {
      live.current = false;
    },
    [],
  );

  const run = async () => {
    setRunning(true);
    setError("");
    try {
      const answer = readDiagnosticsReport(await networkDiagnosticsCheck());
      if (!answer) throw new Error("Connection check failed.");
      if (live.current) setReport(answer);
    } catch (failure) {
      if (live.current) setError(failureText(failure));
    } finally {
      if (live.current) setRunning(false);
    }
  };

  return (
    <div class="connection-check">
      <div class="connection-check-header">
        <div>
          <strong>Connection Check</strong>
          <p class="advanced-description">Use this when updates or Nimbra work on a hotspot but not on office Wi-Fi or VPN.</p>
        </div>
        <button type="button" disabled={running} onClick={() => void run()}>
          {running ? "Checking..." : "Run check"}
        </button>
      </div>
      {error ? (
        <p class="settings-inline-error" role="alert">
          {error}
        </p>
      ) : report ? (
        <Report report={report} copy={copy} hosts={hosts} />
      ) : (
        <p class="connection-check-empty">{copy.checkIntro}</p>
      )}
    </div>
  );
}

function Report({ report, copy, hosts }: { report: DiagnosticsReport } & Props) {
  return (
    <div class={`connection-report is-${report.summary}`} role="status">
      <p>{report.message}</p>
      <ul class="connection-items">
        {report.items.map((raw, index) => {
          const item = shownReportItem(raw, copy.appService, hosts.appService);
          return (
            <li key={`${item.id}-${index}`} class={`connection-item ${item.ok ? "is-ok" : "is-failed"}`}>
              <span class="connection-item-mark">
                <SettingsIcon name={item.ok ? "tick" : "warning"} />
              </span>
              <div>
                <div class="connection-item-title">
                  <strong>{item.label}</strong> <span>{item.ok ? "Works" : "Needs help"}</span>
                </div>
                <p>{item.message}</p>
                <small>{item.detail}</small>
              </div>
            </li>
          );
        })}
      </ul>
      {report.items.length > 0 && <p class="connection-it-note">{withHosts(copy.itNote, hosts)}</p>}
    </div>
  );
}
