// What the browser test files share: starting tolv-host --serve on a free loopback port.
import { spawn } from "node:child_process";
import { WAIT_MS } from "./patience.mjs";

// Starts `host` serving `pages` with its databases in `data` and its clock at `clock`; resolves with
// the child process and the address it serves.
export function startHost(host, { data, clock, pages }) {
  const child = spawn(host, ["--data", data, "--clock", clock, "--serve", "0", "--pages", pages], {
    stdio: ["ignore", "pipe", "pipe"],
  });
  let errors = "";
  child.stderr.on("data", (chunk) => (errors += chunk));
  return new Promise((resolve, reject) => {
    let out = "";
    const timer = setTimeout(
      () => reject(new Error(`tolv-host did not say where it serves within ${WAIT_MS} ms: ${errors}`)),
      WAIT_MS,
    );
    child.stdout.on("data", (chunk) => {
      out += chunk;
      const match = /serving (http:\/\/127\.0\.0\.1:\d+\/)/.exec(out);
      if (match) {
        clearTimeout(timer);
        resolve({ child, url: match[1] });
      }
    });
    child.on("exit", (code) => reject(new Error(`tolv-host ended with ${code}: ${errors}`)));
  });
}
