#!/usr/bin/env node
// Browser test of the layout of the care pages against the real back end, at the main window's
// smallest size (720×620) and at its usual one (1120×820): the recovery code keeps its groups whole;
// after a snooze the care cards' button rows stay level with their neighbours'; the counts beside the
// care ring keep their words whole; a reminder row's more button shows three separate dots whichever
// font draws the middle dot.
//
//   TOLV_HOST=/path/to/tolv-host [PAGES=/path/to/dist] node e2e/care_layout.mjs
//
// Screenshots land in test-results/care-layout/. Ends with "N passed, N failed".
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { assert, equal, requireHost, stepRunner, workdaySettings } from "./support/harness.mjs";
import { commandsFrom, launchChromium, sharedClock, shellContext, openPage } from "./support/browser.mjs";
import { startHost } from "./support/host.mjs";

const ui = fileURLToPath(new URL("..", import.meta.url));
const host = process.env.TOLV_HOST;
const pages = process.env.PAGES ?? join(ui, "dist");
const shots = join(ui, "test-results", "care-layout");
const MORNING = "2026-03-02T00:30:00Z"; // Monday, 08:30 in Shanghai.
const PASSWORD = "tolv2026";
const SIZES = [
  { width: 720, height: 620 },
  { width: 1120, height: 820 },
];

requireHost(host);
const { step, finish } = stepRunner(shots);

/**
 * In the page: for each word, the number of lines its first occurrence in the text of the element
 * matching `selector` is laid out on (1 when it is whole), wherever the text nodes split it.
 */
const wordLines = (page, selector, words) =>
  page.evaluate(
    ([selector, words]) => {
      const element = document.querySelector(selector);
      if (!element) return `no ${selector}`;
      const nodes = [];
      const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
      while (walker.nextNode()) nodes.push(walker.currentNode);
      const text = nodes.map((node) => node.data).join("");
      // The text node and offset of the character at `index` of the joined text.
      const at = (index) => {
        for (const node of nodes) {
          if (index < node.data.length) return [node, index];
          index -= node.data.length;
        }
        return [nodes.at(-1), nodes.at(-1).data.length];
      };
      return words.map((word) => {
        const start = text.indexOf(word);
        if (start < 0) return `no ${word} in ${text}`;
        const range = document.createRange();
        range.setStart(...at(start));
        range.setEnd(...at(start + word.length - 1));
        range.setEnd(range.endContainer, range.endOffset + 1);
        const tops = new Set([...range.getClientRects()].filter((r) => r.width > 0).map((r) => Math.round(r.top)));
        return tops.size;
      });
    },
    [selector, words],
  );

/**
 * The most separate runs of ink along any pixel row inside the element (its border left out): three
 * dots side by side give 3, dots run together into a dash give 1.
 */
async function inkRuns(page, locator) {
  const png = (await locator.screenshot()).toString("base64");
  return page.evaluate(async (data) => {
    const image = new Image();
    image.src = `data:image/png;base64,${data}`;
    await image.decode();
    const canvas = document.createElement("canvas");
    canvas.width = image.width;
    canvas.height = image.height;
    const context = canvas.getContext("2d");
    context.drawImage(image, 0, 0);
    const inset = 4;
    const { data: pixels } = context.getImageData(0, 0, image.width, image.height);
    let most = 0;
    for (let y = inset; y < image.height - inset; y += 1) {
      let runs = 0;
      let inside = false;
      for (let x = inset; x < image.width - inset; x += 1) {
        const i = (y * image.width + x) * 4;
        const dark = 0.3 * pixels[i] + 0.59 * pixels[i + 1] + 0.11 * pixels[i + 2] < 190;
        if (dark && !inside) runs += 1;
        inside = dark;
      }
      most = Math.max(most, runs);
    }
    return most;
  }, png);
}

const dataDir = mkdtempSync(join(tmpdir(), "tolvane-care-layout-"));
const { child, url } = await startHost(host, { data: join(dataDir, "data"), clock: MORNING, pages });
const browser = await launchChromium();
try {
  const context = await shellContext(browser, url, { viewport: SIZES[0] });
  const page = await context.newPage();
  const setClock = await sharedClock(page, url, MORNING);
  const call = commandsFrom(page);
  await openPage(page, new URL("index.html", url).href);

  await step("the recovery code wraps between its groups only", page, async () => {
    await page.getByRole("button", { name: "设置密码" }).click();
    const dialog = page.locator("dialog.privacy-dialog");
    await dialog.getByLabel("新密码", { exact: true }).fill(PASSWORD);
    await dialog.getByLabel("确认密码", { exact: true }).fill(PASSWORD);
    await dialog.getByRole("button", { name: "保存密码" }).click();
    const output = dialog.getByLabel("一次性显示的恢复码");
    await output.waitFor();
    const code = await output.textContent();
    assert(/^([0-9A-F]{5}-){7}[0-9A-F]{5}$/.test(code), `recovery code ${code}`);
    const groups = code.split("-");
    const lines = await wordLines(page, ".privacy-recovery-code", groups);
    equal(
      lines,
      groups.map(() => 1),
      `lines of each group of ${code}`,
    );
    const outputBox = await output.boundingBox();
    assert(outputBox.height > 40, `the code fits one line at 720 px, so nothing wraps: ${outputBox.height}`);
  });
  const privacyDialog = page.locator("dialog.privacy-dialog");
  await privacyDialog.getByText("我已安全保存恢复码").click();
  await privacyDialog.getByRole("button", { name: "完成" }).click();
  await privacyDialog.waitFor({ state: "hidden" });

  // Morning water done, the 10:30 water task snoozed: its caption takes two lines.
  await call("adopt_pet", { settings: workdaySettings({ reduceMotion: true }), requestId: "layout-adopt" });
  const water = (await call("list_daily_tasks")).tasks.filter((task) => task.templateId === "water");
  await setClock(water[0].availableAt);
  await call("complete_task", { id: water[0].id, requestId: "layout-first-water" });
  await setClock(water[2].availableAt);
  await call("snooze_task", { id: water[2].id, requestId: "layout-snooze" });
  await call("create_manual_reminder", {
    input: { title: "参加项目例会", mode: "relative", minutes: 30, timeZone: "Asia/Shanghai" },
    requestId: "layout-reminder",
  });
  await page.evaluate(() => window.dispatchEvent(new Event("focus")));
  await page.getByRole("navigation", { name: "主导航" }).getByRole("button", { name: "日常陪伴" }).click();
  const cards = page.locator(".daily-task-card");
  await cards
    .first()
    .locator(".card-caption")
    .getByText(/^推迟后/)
    .waitFor();

  for (const size of SIZES) {
    const at = `${size.width}×${size.height}`;
    await step(`after a snooze the care cards' buttons stay level at ${at}`, page, async () => {
      await page.setViewportSize(size);
      const rows = await cards.evaluateAll((list) =>
        list.map((card) => ({
          top: Math.round(card.getBoundingClientRect().top),
          buttons: Math.round(card.querySelector(".daily-task-actions, :scope > .button").getBoundingClientRect().top),
          captionLines: (() => {
            const range = document.createRange();
            range.selectNodeContents(card.querySelector(".card-caption"));
            return new Set([...range.getClientRects()].map((rect) => Math.round(rect.top))).size;
          })(),
        })),
      );
      assert(rows[0].captionLines > rows[1].captionLines, `the snoozed caption runs longer: ${JSON.stringify(rows)}`);
      const tops = [...new Set(rows.map((card) => card.top))];
      const byRow = tops.map((top) => rows.filter((card) => card.top === top));
      assert(
        byRow.some((row) => row.length > 1),
        `no two cards side by side: ${JSON.stringify(rows)}`,
      );
      for (const row of byRow) {
        equal(
          row.map((card) => card.buttons),
          row.map(() => row[0].buttons),
          `button tops of the cards at ${row[0].top}`,
        );
      }
    });

    await step(`the counts beside the care ring keep their words whole at ${at}`, page, async () => {
      equal(
        await wordLines(page, ".daily-letter-strip .care-summary-copy", ["今日关怀", "已完成 1", "已过期 3"]),
        [1, 1, 1],
        "lines per word",
      );
    });
  }

  await step("a reminder row's more button shows three dots in either font", page, async () => {
    await page.getByRole("tab", { name: /手动提醒/ }).click();
    const more = page.getByRole("button", { name: "参加项目例会更多操作" });
    await more.waitFor();
    equal(await more.textContent(), "···", "button text");
    equal(await inkRuns(page, more), 3, "dots in the page's own font");
    // A font with a narrow middle dot, as a desktop without the CJK font's full-width dot draws it.
    await page.addStyleTag({ content: ".task-more-button { font-family: 'DejaVu Sans' !important; }" });
    equal(await inkRuns(page, more), 3, "dots in a font with a narrow middle dot");
  });
} finally {
  await browser.close();
  child.kill("SIGTERM");
  rmSync(dataDir, { recursive: true, force: true });
}

finish("care-layout");
