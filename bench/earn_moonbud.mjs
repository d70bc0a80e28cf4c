#!/usr/bin/env node
// Prepares a data folder for the 3-D pet in bench/desktop_idle.sh: through tolv-host, a pet adopted
// on Monday 2 March 2026 lives its first working week of care on time, which earns moonbud for real;
// moonbud is claimed and made the active character.
//
//   node bench/earn_moonbud.mjs TOLV_HOST DATA_DIR
import { workdaySettings } from "../ui/e2e/support/harness.mjs";
import { lineHost } from "../ui/e2e/support/host.mjs";
import { WEEK_START, earnMoonbud } from "../ui/e2e/support/week.mjs";

const [host, data] = process.argv.slice(2);
if (!host || !data) {
  console.error("usage: node bench/earn_moonbud.mjs TOLV_HOST DATA_DIR");
  process.exit(2);
}
const SETTINGS = workdaySettings();

const { call, setClock, end } = lineHost(host, { data, clock: WEEK_START });

await call("setup_privacy", { password: "bench2468", confirmation: "bench2468" });
await call("adopt_pet", { settings: SETTINGS, requestId: "bench-adopt" });
await earnMoonbud(call, setClock);
await end();
