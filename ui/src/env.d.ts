// Build-time constants injected by vite.config.ts.
declare const __PARLUNE_VERSION__: string;
declare const __PARLUNE_API_BASE_URL__: string;
declare const __PARLUNE_APP_SERVICE_BASE_URL__: string;
declare const __PARLUNE_DOWNLOAD_HOST__: string;
declare const __PARLUNE_IDENTIFIER__: string;
