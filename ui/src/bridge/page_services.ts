// The base URLs of the services the page talks to. The desktop shell hands them to the page before
// any page script runs (`__parlune_services`), so the page uses whatever the shell was configured
// with; the web preview has no shell and uses the build's own values.

export interface PageServices {
  nimbraBaseUrl: string;
  appServiceBaseUrl: string;
}

export const builtPageServices: PageServices = {
  nimbraBaseUrl: __PARLUNE_API_BASE_URL__,
  appServiceBaseUrl: __PARLUNE_APP_SERVICE_BASE_URL__,
};

function handedUrl(handed: unknown, key: keyof PageServices): string | undefined {
  if (typeof handed !== "object" || handed === null) return undefined;
  const value = (handed as Record<string, unknown>)[key];
  return typeof value === "string" && value.length > 0 ? value : undefined;
}

// Each URL the shell handed over, else the built one.
export function choosePageServices(handed: unknown, built: PageServices): PageServices {
  return {
    nimbraBaseUrl: handedUrl(handed, "nimbraBaseUrl") ?? built.nimbraBaseUrl,
    appServiceBaseUrl: handedUrl(handed, "appServiceBaseUrl") ?? built.appServiceBaseUrl,
  };
}

export function pageServices(): PageServices {
  const handed = (globalThis as { __parlune_services?: unknown }).__parlune_services;
  return choosePageServices(handed, builtPageServices);
}
