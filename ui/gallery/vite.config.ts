import { fileURLToPath } from "node:url";
import react from "@vitejs/plugin-react";
import { defineConfig } from "vite";

// The gallery is a test page only: it is served from this folder by the
// screenshot script and never built into the shipped pages.
const here = fileURLToPath(new URL(".", import.meta.url));

export default defineConfig({
  root: here,
  // The pages' own public files (moonbud's posters among them), served as the program serves them.
  publicDir: fileURLToPath(new URL("../public", import.meta.url)),
  plugins: [react()],
  server: { host: "127.0.0.1", strictPort: false, fs: { allow: [fileURLToPath(new URL("..", import.meta.url))] } },
  logLevel: "warn",
});
