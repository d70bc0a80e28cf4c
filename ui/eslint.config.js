// The pages' lint rules: TypeScript's recommended set, the rules of hooks, no import cycles, and
// the boundaries between folders: a page never imports another page, only client/ reaches the
// desktop shell's bridge, and three.js stays in the 3-D view (companion/).
import js from "@eslint/js";
import { createNodeResolver, importX } from "eslint-plugin-import-x";
import reactHooks from "eslint-plugin-react-hooks";
import globals from "globals";
import tseslint from "typescript-eslint";

/** Folders that hold a page: a main-window section or the page of a small window. */
const pages = ["dashboard", "daily", "onboarding", "closet", "preferences", "petwindow", "hover", "reminderwindow"];

const pageBoundaries = pages.map((page) => ({
  target: `./src/${page}`,
  from: pages.filter((other) => other !== page).map((other) => `./src/${other}`),
  message: "A page does not import another page: move what both need to a shared folder.",
}));

export default tseslint.config(
  { ignores: ["dist/", "node_modules/", "test-results/", "public/", "tools/assets/out/"] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    files: ["**/*.{ts,tsx}"],
    plugins: { "react-hooks": reactHooks, "import-x": importX },
    settings: {
      "import-x/resolver-next": [createNodeResolver({ extensions: [".ts", ".tsx", ".js", ".mjs", ".json"] })],
      // The cycle check reads the modules an import leads to; these are TypeScript.
      "import-x/parsers": { "@typescript-eslint/parser": [".ts", ".tsx"] },
      "import-x/extensions": [".ts", ".tsx", ".js", ".mjs"],
    },
    rules: {
      "react-hooks/rules-of-hooks": "error",
      "react-hooks/exhaustive-deps": "error",
      "import-x/no-cycle": "error",
      "import-x/no-restricted-paths": ["error", { zones: pageBoundaries }],
      "@typescript-eslint/no-unused-vars": ["error", { argsIgnorePattern: "^_", varsIgnorePattern: "^_" }],
      "no-restricted-imports": [
        "error",
        {
          patterns: [
            { group: ["three", "three/*"], message: "three.js belongs to the 3-D view in companion/." },
            {
              group: ["**/client/bridge"],
              message: "Pages reach the back end through the client layer (client/index).",
            },
          ],
        },
      ],
      "no-restricted-properties": [
        "error",
        { object: "window", property: "__TOLVANE__", message: "Only client/ touches the desktop shell's bridge." },
      ],
    },
  },
  {
    // The 3-D view renders with three.js; the client layer is the bridge's one user.
    files: ["src/companion/**"],
    rules: {
      "no-restricted-imports": [
        "error",
        { patterns: [{ group: ["**/client/bridge"], message: "Pages reach the back end through the client layer." }] },
      ],
    },
  },
  {
    files: ["src/client/**"],
    rules: {
      "no-restricted-imports": [
        "error",
        { patterns: [{ group: ["three", "three/*"], message: "three.js belongs to the 3-D view in companion/." }] },
      ],
      "no-restricted-properties": "off",
    },
  },
  {
    // Browser tests and build scripts run in Node and hand functions to the page they drive.
    files: ["e2e/**", "gallery/**", "scripts/**", "tools/**", "*.config.{js,ts}"],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
    rules: { "no-restricted-imports": "off", "no-restricted-properties": "off" },
  },
);
