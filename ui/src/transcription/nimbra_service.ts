// Where Nimbra's service lives: a local development server, or the maker's API host set at build time.
export const developmentNimbraUrl = "http://localhost:8787";

export function nimbraBaseUrl(): string {
  return import.meta.env.DEV ? developmentNimbraUrl : __PARLUNE_API_BASE_URL__;
}
