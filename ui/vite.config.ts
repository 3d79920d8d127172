// Builds the one page both windows load. The output is: index.html, the main script, the deep-link
// module (the only other script named "index-"), the modules loaded on demand (named after their
// source), one style sheet and the sixteen cue files, imported straight from resources/ so they stay
// byte-identical to the native player's copies. The asset packer relies on those names.
import { defineConfig } from "vitest/config";

function wavName(name: string | undefined): string {
  // "electro-neon-switch-start.wav" -> "start"
  const base = (name ?? "cue").replace(/\.wav$/, "");
  const cue = base.slice(base.lastIndexOf("-") + 1);
  return `assets/${cue}-[hash][extname]`;
}

export default defineConfig({
  base: "/",
  esbuild: { jsx: "automatic", jsxImportSource: "preact" },
  server: { port: 1420, strictPort: true, fs: { allow: [".."] } },
  define: {
    __PARLUNE_VERSION__: JSON.stringify(process.env.npm_package_version ?? ""),
    // The native build passes its API host; a plain build uses the release host.
    __PARLUNE_API_BASE_URL__: JSON.stringify(process.env.PARLUNE_API_BASE_URL ?? "https://api.parlune.app"),
    // Likewise the web-application service that receives the opt-in usage statistics.
    __PARLUNE_APP_SERVICE_BASE_URL__: JSON.stringify(process.env.PARLUNE_APP_SERVICE_BASE_URL ?? "https://app.parlune.app"),
    // The download host and the application identifier, for the privacy texts and data folders.
    __PARLUNE_DOWNLOAD_HOST__: JSON.stringify(process.env.PARLUNE_DOWNLOAD_HOST ?? "downloads.parlune.app"),
    __PARLUNE_IDENTIFIER__: JSON.stringify(process.env.PARLUNE_IDENTIFIER ?? "app.parlune.desktop"),
  },
  build: {
    outDir: process.env.PARLUNE_UI_OUT_DIR ?? "dist",
    emptyOutDir: true,
    assetsInlineLimit: 0,
    cssCodeSplit: false,
    modulePreload: { polyfill: false },
    reportCompressedSize: false,
    target: "es2022",
    rollupOptions: {
      output: {
        entryFileNames: "assets/index-[hash].js",
        chunkFileNames: (chunk) => (chunk.name === "deep_link" ? "assets/index-[hash].js" : "assets/[name]-[hash].js"),
        assetFileNames: (info) => {
          const name = info.names?.[0] ?? info.name;
          if (name?.endsWith(".wav")) return wavName(name);
          return "assets/index-[hash][extname]";
        },
      },
    },
  },
  test: {
    include: ["tests/unit/**/*.test.ts"],
    environment: "node",
  },
});
