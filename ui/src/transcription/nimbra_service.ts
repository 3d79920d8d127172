// Where Nimbra's service lives: a local development server, or the base URL the shell hands the page.
import { pageServices } from "../bridge/page_services";

export const developmentNimbraUrl = "http://localhost:8787";

export function nimbraBaseUrl(): string {
  return import.meta.env.DEV ? developmentNimbraUrl : pageServices().nimbraBaseUrl;
}
