// The platform the program runs on, from what its web view reports about itself. Every text that
// depends on the platform (shortcut names, folders, permission rows) asks here, so none of them
// waits for a native answer that some modes never read.
export type Platform = "macos" | "windows" | "linux";

export interface NavigatorLike {
  userAgentData?: { platform?: string };
  platform?: string;
  userAgent?: string;
}

// What the web view says its platform is, in lower case: the most precise of its reports.
export function reportedPlatform(nav: NavigatorLike | undefined = globalThis.navigator as NavigatorLike | undefined): string {
  return (nav?.userAgentData?.platform || nav?.platform || nav?.userAgent || "").toLowerCase();
}

export function runningPlatform(nav?: NavigatorLike): Platform {
  const reported = reportedPlatform(nav);
  if (reported.includes("win")) return "windows";
  if (reported.includes("linux") || reported.includes("x11")) return "linux";
  return "macos";
}
