// Where the maker's web-application service lives: a local development server, or the base URL the
// shell hands the page. Tests never use this; they hand the emitter a loopback address of their own.
import { pageServices } from "../bridge/page_services";

export const developmentAppServiceUrl = "http://localhost:8787";

export function appServiceBaseUrl(): string {
  return import.meta.env.DEV ? developmentAppServiceUrl : pageServices().appServiceBaseUrl;
}
