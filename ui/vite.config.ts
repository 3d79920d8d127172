// Builds the one page both windows load. The output is: index.html, the main script, the deep-link
// module (the only other script named "index-"), the modules loaded on demand (named after their
// source), one style sheet and the sixteen cue files, imported straight from resources/ so they stay
// byte-identical to the native player's copies. The asset packer relies on those names. The page
// also carries the main window's first views as markup (src/app/first_views.tsx), rendered here from
// the interface's own modules, loaded the way the development server loads them.
import { fileURLToPath } from "node:url";
import { createServer, type Plugin } from "vite";
import { defineConfig } from "vitest/config";

function wavName(name: string | undefined): string {
  // "electro-neon-switch-start.wav" -> "start"
  const base = (name ?? "cue").replace(/\.wav$/, "");
  const cue = base.slice(base.lastIndexOf("-") + 1);
  return `assets/${cue}-[hash][extname]`;
}

// What the interface's modules find of the desktop shell while they render at build time: the main
// window's label and bridge (never called while rendering), the Linux desktop's browser (shortcut
// names follow it) and a local storage of their own.
function desktopStandIn(): { storage: Storage; remove: () => void } {
  const items = new Map<string, string>();
  const storage = {
    getItem: (key: string) => items.get(key) ?? null,
    setItem: (key: string, value: string) => void items.set(key, String(value)),
    removeItem: (key: string) => void items.delete(key),
    key: (index: number) => [...items.keys()][index] ?? null,
    clear: () => items.clear(),
    get length() {
      return items.size;
    },
  } as Storage;
  const names = ["window", "navigator", "localStorage", "__parlune_window", "webkit"] as const;
  const g = globalThis as Record<string, unknown>;
  const before = names.map((name) => [name, Object.getOwnPropertyDescriptor(g, name)] as const);
  const never = () => new Promise(() => {});
  const navigator = { platform: "Linux x86_64", userAgent: "Mozilla/5.0 (X11; Linux x86_64)" };
  Object.defineProperty(g, "navigator", { value: navigator, configurable: true, writable: true });
  Object.assign(g, { window: globalThis, localStorage: storage, __parlune_window: "main" });
  g.webkit = { messageHandlers: { parlune: { postMessage: never } } };
  const remove = () => {
    for (const [name, descriptor] of before) {
      if (descriptor) Object.defineProperty(g, name, descriptor);
      else delete g[name];
    }
  };
  return { storage, remove };
}

function firstViewMarkup(): Plugin {
  return {
    name: "parlune-first-views",
    apply: "build",
    transformIndexHtml: {
      order: "post",
      async handler(html) {
        const server = await createServer({
          configFile: fileURLToPath(import.meta.url),
          logLevel: "error",
          appType: "custom",
          server: { middlewareMode: true, hmr: false, watch: null },
        });
        const standIn = desktopStandIn();
        try {
          const views = await server.ssrLoadModule("/src/app/first_views.tsx");
          const templates: string = views.firstViewTemplates(standIn.storage);
          if (!html.includes('<div id="root"></div>')) throw new Error("index.html has no empty root for the first views");
          return html.replace('<div id="root"></div>', `<div id="root"></div>\n    ${templates}`);
        } finally {
          standIn.remove();
          await server.close();
        }
      },
    },
  };
}

export default defineConfig({
  base: "/",
  plugins: [firstViewMarkup()],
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
