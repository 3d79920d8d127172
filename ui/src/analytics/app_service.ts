// Where the maker's web-application service lives: a local development server, or the host set at
// build time. Tests never use this; they hand the emitter a loopback address of their own.
export const developmentAppServiceUrl = "http://localhost:8787";

export function appServiceBaseUrl(): string {
  return import.meta.env.DEV ? developmentAppServiceUrl : __PARLUNE_APP_SERVICE_BASE_URL__;
}
