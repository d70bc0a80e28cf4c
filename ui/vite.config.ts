import { existsSync, readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { defineConfig, type Plugin } from "vite";
import react from "@vitejs/plugin-react";
import { appVersion } from "./scripts/app_version.mjs";

const here = fileURLToPath(new URL(".", import.meta.url));

// The character folder ships the licence of three.js beside the model; it is taken from the
// installed package at build time so that it always matches the bundled version.
function threeLicence(): Plugin {
  const target = "characters/moonbud/THREE-LICENSE.txt";
  return {
    name: "tolvane-three-licence",
    apply: "build",
    generateBundle() {
      if (existsSync(`${here}public/${target}`)) return;
      this.emitFile({
        type: "asset",
        fileName: target,
        source: readFileSync(`${here}node_modules/three/LICENSE`, "utf8"),
      });
    },
  };
}

export default defineConfig({
  base: "/",
  plugins: [react(), threeLicence()],
  define: { __APP_VERSION__: JSON.stringify(appVersion()) },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    // The desktop program embeds every file; nothing is inlined as data URLs so the asset set
    // stays the fixed list of files.
    assetsInlineLimit: 0,
    chunkSizeWarningLimit: 1024,
    rolldownOptions: {
      output: {
        entryFileNames: "assets/[name]-[hash].js",
        chunkFileNames: "assets/[name]-[hash].js",
        assetFileNames: "assets/[name]-[hash][extname]",
        // The manifest is shared by the 3-D view and the preflight and must stay its own small
        // module, so neither lazy part pulls the other in.
        codeSplitting: {
          groups: [{ name: "manifest", test: /src[\\/]characters[\\/]manifest\.ts$/ }],
        },
      },
    },
  },
  server: { host: "127.0.0.1", port: 1420, strictPort: true },
});
