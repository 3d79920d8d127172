// One POST per event. A request that may outlive the page (keepalive), so an event sent while the
// window closes still arrives; accepted means a 2xx reply, anything else (network errors too) is not.
import type { AnalyticsPayload } from "./analytics_schema";

export const analyticsPath = "/v1/analytics/events";

export type FetchLike = (url: string, init: RequestInit) => Promise<{ ok: boolean; status: number }>;

export function analyticsUrl(baseUrl: string): string {
  return baseUrl.replace(/\/$/, "") + analyticsPath;
}

export async function postAnalyticsPayload(baseUrl: string, payload: AnalyticsPayload, fetchImpl: FetchLike): Promise<boolean> {
  try {
    const response = await fetchImpl(analyticsUrl(baseUrl), {
      method: "POST",
      headers: { "content-type": "application/json" },
      body: JSON.stringify(payload),
      keepalive: true,
    });
    return response.status >= 200 && response.status < 300;
  } catch {
    return false;
  }
}
