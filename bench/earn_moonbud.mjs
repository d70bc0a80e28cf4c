#!/usr/bin/env node
// Prepares a data folder for the 3-D pet in bench/desktop_idle.sh: through tolv-host, a pet adopted
// on Monday 2 March 2026 lives its first working week of care on time, which earns moonbud for real;
// moonbud is claimed and made the active character.
//
//   node bench/earn_moonbud.mjs TOLV_HOST DATA_DIR
import { spawn } from "node:child_process";
import { createInterface } from "node:readline";
import { workdaySettings } from "../ui/e2e/support/harness.mjs";
import { WEEK_START, earnMoonbud } from "../ui/e2e/support/week.mjs";

const [host, data] = process.argv.slice(2);
if (!host || !data) {
  console.error("usage: node bench/earn_moonbud.mjs TOLV_HOST DATA_DIR");
  process.exit(2);
}
const SETTINGS = workdaySettings();

const child = spawn(host, ["--data", data, "--clock", WEEK_START], { stdio: ["pipe", "pipe", "inherit"] });
const waiting = [];
createInterface({ input: child.stdout }).on("line", (line) => {
  const message = JSON.parse(line);
  if ("ok" in message || "err" in message) waiting.shift()?.(message);
});
const call = (cmd, args = {}) =>
  new Promise((done, fail) => {
    waiting.push((message) => {
      if ("err" in message) fail(new Error(`${cmd}: ${message.err}`));
      else done(message.ok && typeof message.ok === "object" && "data" in message.ok ? message.ok.data : message.ok);
    });
    child.stdin.write(`${JSON.stringify({ cmd, args })}\n`);
  });
const setClock = async (clock) => child.stdin.write(`${JSON.stringify({ clock })}\n`);

await call("setup_privacy", { password: "bench2468", confirmation: "bench2468" });
await call("adopt_pet", { settings: SETTINGS, requestId: "bench-adopt" });
await earnMoonbud(call, setClock);
child.stdin.end();
await new Promise((done) => child.once("exit", done));
