// The platform field of every event, from what the web view reports about itself.
import type { AnalyticsPlatform } from "./analytics_schema";

export interface NavigatorFacts {
  userAgentData?: { platform?: string };
  platform?: string;
  userAgent?: string;
}

export function detectPlatform(nav: NavigatorFacts | undefined = globalThis.navigator as NavigatorFacts | undefined): AnalyticsPlatform {
  const text = (nav?.userAgentData?.platform || nav?.platform || nav?.userAgent || "").toLowerCase();
  if (text.includes("win")) return "windows";
  if (text.includes("mac")) return "macos";
  if (text.includes("linux") || text.includes("x11")) return "linux";
  return "unknown";
}
