#!/usr/bin/env node
// The closet in the real desktop program. A data folder is prepared with tolv-host: a pet that
// lived its first working week completing every care task, and so has coins. The program, started
// on it with its test flag and driven through WebKit's WebDriver, opens the closet from the
// dashboard's link, opens the coin ledger with the pointer resting on its button (no tooltip may stay
// over the drawer), lets a rarity be chosen with the arrow keys in the filter drawer (its focus ring
// must stay, checked in the pixels of the page), buys a hat through the confirmation, and the pet
// window must then draw the pet wearing it, on the screen. Screenshots of the real windows land in test-results/desktop-closet/.
//
//   TOLV_HOST=/path/to/build/src/tools/tolv-host node e2e/desktop_closet.mjs
//   (the program is looked for next to it; TOLV_PROGRAM names it otherwise)
//
// The program must embed the built pages (configure its build after ui/dist exists). The test
// starts its own virtual display. Ends with "N passed, N failed".
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { equal, workdaySettings } from "./support/harness.mjs";
import { desktopSteps, onOwnDisplay, removeHome, startProgram } from "./support/desktop.mjs";
import { hostSession } from "./support/host.mjs";
import { liveWeek, WEEK_START } from "./support/week.mjs";
import { waitForRing } from "./support/ring.mjs";
import { KEY } from "./support/webdriver.mjs";
import { screenCamera, systemTooltips, waitForWindow, windowOfSize, windowState } from "./support/xscreen.mjs";
import { RUN_MS } from "./support/patience.mjs";

const self = fileURLToPath(import.meta.url);
const ui = fileURLToPath(new URL("..", import.meta.url));
const shots = join(ui, "test-results", "desktop-closet");
const host = process.env.TOLV_HOST ?? "";
const program = process.env.TOLV_PROGRAM ?? (host ? resolve(dirname(host), "..", "tolvane-desktop-assistant") : "");

if (!existsSync(host) || !existsSync(program)) {
  console.error(
    `desktop closet: set TOLV_HOST to the built tolv-host, with the program beside it (looked at "${program}")`,
  );
  console.log("0 passed, 1 failed");
  process.exit(1);
}

onOwnDisplay(self, RUN_MS);

rmSync(shots, { recursive: true, force: true });
mkdirSync(shots, { recursive: true });
const { screenRegion, painted, showsPage } = screenCamera(shots);
const { step, fail, finish } = desktopSteps(screenRegion);
let session = null;

const home = mkdtempSync(join(tmpdir(), "tolvane-closet-desktop-"));
let run = null;
try {
  // The program keeps its data in $XDG_DATA_HOME/cn.tolvane/assistant.
  const data = join(home, "data", "cn.tolvane", "assistant");
  mkdirSync(data, { recursive: true, mode: 0o700 });
  const prepare = hostSession(host, { data, clock: WEEK_START });
  await prepare.call("setup_privacy", { password: "tolv2026", confirmation: "tolv2026" });
  await prepare.call("adopt_pet", { settings: workdaySettings(), requestId: "desktop-closet-adopt" });
  await liveWeek(prepare.call, prepare.setClock);
  await prepare.stop();

  run = await startProgram(program, home);
  session = run.session;
  const on = run.on;
  // Text as it is read out: without the decorations hidden from assistive technology.
  const visibleText = (selector, text) =>
    [...document.querySelectorAll(selector)].find((el) => {
      if (el.getClientRects().length === 0 || el.disabled) return false;
      const copy = el.cloneNode(true);
      for (const hidden of copy.querySelectorAll('[aria-hidden="true"]')) hidden.remove();
      return copy.textContent.trim() === text;
    }) ?? null;
  const button = (name) => session.pick(`button "${name}"`, visibleText, ["button", name]);
  const named = (label) =>
    session.pick(`"${label}"`, (l) => document.querySelector(`button[aria-label="${l}"]:not(:disabled)`), [label]);
  const invoke = (command, args = {}) => session.runAsync((c, a) => window.__TOLVANE__.invoke(c, a), command, args);

  await step("the journal opened from the pet window leads through the dashboard's link to the closet", async () => {
    // An adopted pet starts with the pet window alone; the pet opens the journal as a click on it
    // does (the pointer stays away, so the hover panel stays closed).
    await on("pet");
    await invoke("open_main", { section: "dashboard" });
    await waitForWindow(windowOfSize(1120, 820).id, true, "main window");
    await on("main");
    await session.waitFor("the dashboard", () => document.querySelector('[aria-label="活跃概览"]'));
    await session.click(await button("打开桌宠装扮 ↗"));
    await session.waitFor("the closet with its statuses", () => {
      const studio = document.querySelector('[aria-label="桌宠装扮"]');
      return (
        studio && document.querySelectorAll(".closet-product").length > 0 && !studio.textContent.includes("读取中")
      );
    });
  });

  await step("the coin ledger opened with the pointer resting on its button shows no tooltip over it", async () => {
    const main = windowState(windowOfSize(1120, 820).id);
    const tipShown = () =>
      getComputedStyle(document.querySelector('button[aria-label="查看装扮币记录"] + .page-tooltip')).visibility;
    const box = await session.run(() =>
      document.querySelector('button[aria-label="查看装扮币记录"]').getBoundingClientRect().toJSON(),
    );
    const centre = [main.x + box.x + box.width / 2, main.y + box.y + box.height / 2].map((v) => String(Math.round(v)));
    execFileSync("xdotool", ["mousemove", ...centre]);
    try {
      // The button's tooltip comes up under the resting pointer (a system tooltip would be up by then too).
      await session.waitFor("the button's tooltip under the pointer", () => {
        const tip = document.querySelector('button[aria-label="查看装扮币记录"] + .page-tooltip');
        return tip && getComputedStyle(tip).visibility === "visible" && getComputedStyle(tip).opacity === "1";
      });
      // Clicked with the pointer held still, as the page hears a click from the keyboard too.
      await session.click(await named("查看装扮币记录"));
      await session.waitFor("the open coin ledger", () =>
        document.querySelector('dialog[open][data-phase="open"]')?.textContent.includes("装扮币记录"),
      );
      await showsPage(session, "coin-ledger-pointer-still", main);
      equal(await session.run(tipShown), "hidden", "the page's tooltip over the drawer");
      equal(systemTooltips(), [], "system tooltips over the drawer");
    } finally {
      execFileSync("xdotool", ["mousemove", "1560", "40"]);
      await session.click(await named("关闭装扮币记录"));
      await session.waitFor("the coin ledger closed", () => !document.querySelector("dialog[open]"));
    }
  });

  await step("a rarity chosen with the arrow keys in the filter drawer keeps its focus ring", async () => {
    // The ring is 2 px wide, 1 px outside the option's face, in the closet's focus colour rgb(128, 85, 148).
    const ringOn = (label) =>
      waitForRing(
        session,
        label,
        (text) => {
          const input = document.activeElement;
          const face = input?.closest(".filter-choice")?.querySelector(".filter-choice-face");
          return input?.checked && face?.textContent.trim() === text ? face.getBoundingClientRect().toJSON() : null;
        },
        [label],
        { offset: 1, colour: [128, 85, 148] },
      );
    await session.click(await button("筛选"));
    await session.waitFor("the open filter drawer", () =>
      document.querySelector('.studio-filter-drawer[data-phase="open"]'),
    );
    const inRarity = () =>
      document.activeElement?.closest(".filter-choice-group")?.querySelector("legend")?.textContent === "稀有度";
    try {
      for (let presses = 0; presses < 10 && !(await session.run(inRarity)); presses += 1) await session.press(KEY.tab);
      await ringOn("全部");
      await session.press(KEY.right);
      await ringOn("普通");
    } finally {
      await session.click(await named("关闭筛选装扮"));
      await session.waitFor("the filter drawer closed", () => !document.querySelector("dialog[open]"));
    }
  });

  await step("a hat is bought through the confirmation", async () => {
    await session.click(await named("帽子"));
    await session.click(await named("试穿奶霜贝雷帽"));
    await session.click(await button("购买并穿戴"));
    await session.click(await button("确认购买并穿戴"));
    await session.waitFor("the toast", () =>
      document.querySelector(".action-toast")?.textContent.includes("已购买并穿戴奶霜贝雷帽"),
    );
    const { data: snapshot } = await invoke("get_snapshot");
    execFileSync("xdotool", ["mousemove", "1560", "40"]);
    equal(snapshot.equipment.head, "head.beret", "the back end's outfit");
    await session.waitFor("the confirmation closed", () => !document.querySelector("dialog[open]"));
    await showsPage(session, "closet", windowState(windowOfSize(1120, 820).id));
  });

  await step("the pet window draws the pet in the hat", async () => {
    await on("pet");
    await session.waitFor("the hat on the pet", () => document.querySelector('.native-pet [data-layer="head.beret"]'));
    const pet = windowOfSize(180, 210);
    const state = await waitForWindow(pet.id, true, "pet window");
    // Without a compositor the transparent part shows black; the pet and its name tag are the rest.
    await painted("pet-in-hat", state, 100);
  });
} catch (error) {
  fail(error);
} finally {
  await run?.stop();
  removeHome(home);
}

finish("desktop closet", shots, run?.errors());
