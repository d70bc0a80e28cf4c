// The program's version has one source, the project line of the top CMakeLists.txt: the desktop
// program takes it from CMake, the pages from here at build time, and the browser tests read it here
// to find it on the page.
import { readFileSync } from "node:fs";

export function appVersion() {
  const cmake = readFileSync(new URL("../../CMakeLists.txt", import.meta.url), "utf8");
  const found = /^project\(\S+ VERSION (\d+\.\d+\.\d+)/m.exec(cmake);
  if (!found) throw new Error("CMakeLists.txt names no project version");
  return found[1];
}
