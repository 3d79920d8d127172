// The platform field of every event, from what the web view reports about itself.
import { reportedPlatform, type NavigatorLike } from "../bridge/running_platform";
import type { AnalyticsPlatform } from "./analytics_schema";

export function detectPlatform(nav?: NavigatorLike): AnalyticsPlatform {
  const text = reportedPlatform(nav);
  if (text.includes("win")) return "windows";
  if (text.includes("mac")) return "macos";
  if (text.includes("linux") || text.includes("x11")) return "linux";
  return "unknown";
}
