// Values the build puts into the pages (vite.config.ts and vitest.config.ts define them).
declare const __APP_VERSION__: string;
