// The connection check's report as the settings view shows it. The answer is checked by kind before
// use. The app-service entry is told in the interface's own sentences, chosen by its code, so they
// follow the display language; every other entry keeps the native side's texts.
import type { DiagnosticItem, DiagnosticsReport } from "../bridge/native_types";
import type { Texts } from "../texts/texts_en";

export interface ShownReportItem {
  id: string;
  ok: boolean;
  label: string;
  message: string;
  detail: string;
}

const text = (value: unknown): string => (typeof value === "string" ? value : "");

function readItem(value: unknown): DiagnosticItem | null {
  if (!value || typeof value !== "object" || Array.isArray(value)) return null;
  const v = value as Record<string, unknown>;
  const code = v.statusCode;
  const statusCode = typeof code === "number" && Number.isInteger(code) && code >= 0 && code <= 65535 ? code : null;
  return {
    id: text(v.id),
    label: text(v.label),
    status: text(v.status),
    message: text(v.message),
    detail: text(v.detail),
    code: text(v.code),
    statusCode,
  };
}

// The report, or none when the answer is not one; items that are no objects are left out.
export function readDiagnosticsReport(answer: unknown): DiagnosticsReport | null {
  if (!answer || typeof answer !== "object" || Array.isArray(answer)) return null;
  const v = answer as Record<string, unknown>;
  const summary = text(v.summary);
  if (!["ok", "partial", "failed"].includes(summary)) return null;
  const items = Array.isArray(v.items) ? v.items.map(readItem).filter((i): i is DiagnosticItem => i !== null) : [];
  return { checkedAt: text(v.checkedAt), summary, message: text(v.message), items };
}

type Copy = Texts["diagnostics"]["appService"];

function appServiceTexts(item: DiagnosticItem, copy: Copy, host: string): { message: string; detail: string } | null {
  const failedDetail = copy.failedDetail.replace("{host}", host);
  switch (item.code) {
    case "ok":
      return { message: copy.ok, detail: copy.okDetail.replace("{host}", host) };
    case "refused":
      // Without the server's status the sentence would be wrong: keep the native texts then.
      return item.statusCode === null ? null : { message: copy.refused, detail: copy.refusedDetail(item.statusCode).replace("{host}", host) };
    case "timeout":
      return { message: copy.timeout, detail: failedDetail };
    case "connect":
      return { message: copy.connect, detail: failedDetail };
    case "other":
      return { message: copy.other, detail: failedDetail };
    default:
      return null;
  }
}

export function shownReportItem(item: DiagnosticItem, copy: Copy, appServiceHost: string): ShownReportItem {
  const shown = { id: item.id, ok: item.status === "ok", label: item.label, message: item.message, detail: item.detail };
  if (item.id !== "appService") return shown;
  const own = appServiceTexts(item, copy, appServiceHost);
  return own ? { ...shown, label: copy.label, ...own } : shown;
}
