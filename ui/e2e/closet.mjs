#!/usr/bin/env node
// End-to-end test of the closet studio against the real back end. A pet lives its first working
// week on the host's clock, completing every care task, and so earns its coins and a five-day
// streak. Then, from the dashboard's link: a single item is bought through the confirmation, seen
// worn in the reply's snapshot and on the stage, and taken off; a set with a part already owned is
// bought for its missing parts; the catalogue is filtered and paged with the wheel; the dog is
// claimed, switched to and switched back from; the ledger lists the purchases; a purchase the
// balance no longer covers shows the back end's refusal unchanged. The page is photographed at the
// four window sizes and checked never to scroll.
//
//   TOLV_HOST=/path/to/tolv-host [PAGES=/path/to/dist] node e2e/closet.mjs
//
// Screenshots land in test-results/closet/. Ends with "N passed, N failed".
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { commandsFrom, launchChromium, sharedClock, shellContext, openPage } from "./support/browser.mjs";
import { assert, equal, requireHost, stepRunner, workdaySettings } from "./support/harness.mjs";
import { startHost } from "./support/host.mjs";
import { liveWeek, WEEK_START } from "./support/week.mjs";

const ui = fileURLToPath(new URL("..", import.meta.url));
const host = process.env.TOLV_HOST;
const pages = process.env.PAGES ?? join(ui, "dist");
const shots = join(ui, "test-results", "closet");
const SATURDAY = "2026-03-07T02:00:00Z"; // 10:00 in Shanghai, the day after the week.
// Window sizes and the catalogue's height at each.
const SIZES = [
  [1120, 820, 182],
  [960, 820, 166],
  [780, 700, 144],
  [720, 620, 144],
];

requireHost(host);
const { step, finish } = stepRunner(shots);

const dataDir = mkdtempSync(join(tmpdir(), "tolvane-closet-"));
const { child, url } = await startHost(host, { data: join(dataDir, "data"), clock: WEEK_START, pages });
const browser = await launchChromium();
let page = null;
try {
  const context = await shellContext(browser, url);
  // Notes every command the page sends once the test starts recording.
  await context.addInitScript(() => {
    const send = window.fetch.bind(window);
    window.__closetCalls = [];
    window.fetch = (input, init) => {
      if (window.__recordCalls && String(input).endsWith("/__tolvane/invoke")) {
        const { cmd, args } = JSON.parse(init.body);
        window.__closetCalls.push({ command: cmd, args });
      }
      return send(input, init);
    };
  });
  page = await context.newPage();
  const setClock = await sharedClock(page, url, WEEK_START);
  const call = commandsFrom(page);
  // The commands the page sends, as the page's bridge sends them.
  const sent = async () => page.evaluate(() => window.__closetCalls ?? []);
  const studio = page.getByRole("region", { name: "桌宠装扮" });
  const catalogue = page.locator(".studio-catalog");
  const cards = catalogue.locator(".closet-product");
  const footer = page.locator(".closet-preview-footer");
  const stage = page.locator(".closet-preview-scene");
  const toast = page.locator(".action-toast");
  const balanceText = async () => (await page.locator(".closet-balance strong").innerText()).trim();
  const card = (name) => cards.filter({ has: page.getByRole("heading", { name, exact: true }) });
  const selectCard = async (name) => {
    await card(name).locator(".closet-product-select").click();
    await page.getByRole("region", { name: "装扮详情与当前穿戴" }).getByRole("heading", { name, level: 2 }).waitFor();
  };
  const showAll = async (tab) => {
    await page.getByRole("tab", { name: tab }).click();
    if (await page.getByRole("button", { name: "清除全部" }).isVisible())
      await page.getByRole("button", { name: "清除全部" }).click();
  };
  const findOnPages = async (name) => {
    for (let turn = 0; turn < 8 && !(await card(name).isVisible()); turn += 1) {
      await catalogue.getByRole("button", { name: "下一页装扮" }).click();
    }
    await card(name).waitFor();
  };
  const fitsWithoutScrolling = async (catalogueHeight, label) => {
    const sizes = await page.evaluate(() => {
      const main = document.querySelector(".app-main");
      const studioEl = document.querySelector(".closet-studio");
      const catalog = document.querySelector(".studio-catalog");
      return {
        main: [main.scrollHeight, main.clientHeight],
        studio: [studioEl.scrollHeight, studioEl.clientHeight],
        document: [document.documentElement.scrollHeight, document.documentElement.clientHeight],
        catalogue: Math.round(catalog.getBoundingClientRect().height),
      };
    });
    for (const part of ["main", "studio", "document"]) {
      assert(sizes[part][0] <= sizes[part][1], `${label}: the ${part} scrolls (${sizes[part].join(" > ")})`);
    }
    equal(sizes.catalogue, catalogueHeight, `${label}: catalogue height`);
  };

  await openPage(page, new URL("index.html", url).href);
  await page.getByRole("heading", { name: "先保护你的收入信息" }).waitFor();
  await call("setup_privacy", { password: "tolv2026", confirmation: "tolv2026" });
  await call("adopt_pet", { settings: workdaySettings({ reduceMotion: true }), requestId: "closet-adopt" });
  await liveWeek(call, setClock);
  await setClock(SATURDAY);
  const earned = (await call("get_snapshot")).wallet;
  assert(BigInt(earned.balanceMinor) >= 40000n, `the week earned ${earned.balanceMinor}`);
  await page.evaluate(() => (window.__recordCalls = true));

  await step("the dashboard's link opens the closet on the first coin single", page, async () => {
    await page.evaluate(() => window.dispatchEvent(new Event("focus")));
    await page.getByRole("button", { name: "打开桌宠装扮 ↗" }).click();
    await studio.waitFor();
    await page.getByRole("region", { name: "装扮详情与当前穿戴" }).getByRole("heading", { name: "蜜桃奶霜" }).waitFor();
    await cards.first().getByText("读取中").waitFor({ state: "hidden" });
    equal(await page.getByRole("tab", { selected: true }).innerText(), "单件", "tab");
    equal(await balanceText(), (Number(earned.balanceMinor) / 100).toFixed(2), "balance");
  });

  const purchases = async () => (await sent()).filter((call) => call.command === "purchase_item");
  const outfit = async () => (await call("get_snapshot")).equipment;
  const region = page.getByRole("region", { name: "装扮详情与当前穿戴" });
  const confirm = page.getByRole("dialog", { name: "把喜欢的装扮带回家" });

  await step("a single is bought through the confirmation and worn at once", page, async () => {
    await page.getByRole("navigation", { name: "装扮部件" }).getByRole("button", { name: "帽子" }).click();
    await selectCard("奶霜贝雷帽");
    await footer.getByRole("button", { name: "购买并穿戴" }).click();
    await confirm.getByText("购买后为当前角色「棉棉」穿戴，不支付真实货币。").waitFor();
    equal((await confirm.locator(".closet-confirm-price").innerText()).trim(), "120.00 装扮币", "quoted price");
    await page.screenshot({ path: join(shots, "confirm-single.png") });
    await confirm.getByRole("button", { name: "确认购买并穿戴" }).click();
    await toast.getByText("已购买并穿戴奶霜贝雷帽").waitFor();
    await confirm.waitFor({ state: "hidden" });
    const sentNow = await purchases();
    equal(sentNow.length, 1, "purchase commands");
    equal(
      [
        sentNow[0].args.itemId,
        sentNow[0].args.expectedPriceMinor,
        sentNow[0].args.equipAfter,
        sentNow[0].args.expectedCharacterId,
      ],
      ["head.beret", "12000", true, "tolv"],
      "purchase arguments",
    );
    equal((await outfit()).head, "head.beret", "worn head");
    await stage.locator('[data-layer="head.beret"]').waitFor();
    await page.locator('.sidebar-pet-avatar [data-layer="head.beret"]').waitFor();
    await footer.getByRole("button", { name: "正在穿戴" }).waitFor();
    await card("奶霜贝雷帽").getByText("穿戴中").waitFor();
    equal(await balanceText(), ((Number(earned.balanceMinor) - 12000) / 100).toFixed(2), "balance after");
  });

  await step("taking the hat off leaves the head slot empty", page, async () => {
    const worn = page.locator(".shop-current-outfit");
    if ((await worn.getAttribute("open")) === null) await worn.locator("summary").click();
    await worn.locator("li").filter({ hasText: "帽子" }).getByRole("button", { name: "卸下" }).click();
    await toast.getByText("穿搭已更新").waitFor();
    const equip = (await sent()).filter((c) => c.command === "equip_item").at(-1);
    equal([equip.args.slot, equip.args.itemId], ["head", null], "take-off arguments");
    equal((await outfit()).head, null, "head after");
    await worn.locator("li").filter({ hasText: "帽子" }).getByText("未穿戴").waitFor();
    await footer.getByRole("button", { name: "穿上这一件" }).waitFor();
    equal(
      await worn.locator("li").filter({ hasText: "皮肤" }).getByRole("button", { name: "恢复" }).isDisabled(),
      true,
      "skin button",
    );
  });

  await step("a set with one part owned costs only its missing parts", page, async () => {
    await page.getByRole("tab", { name: "套装" }).click();
    await selectCard("奶油书房套装");
    await footer.locator(".shop-preview-price").getByText("补齐价格").waitFor();
    equal(
      (await footer.locator(".shop-preview-price strong").innerText()).replace(/\s+/g, " ").trim(),
      "204.00 装扮币",
      "set price",
    );
    await region.locator(".shop-preview-details").first().locator("summary").click();
    equal(
      await region.locator(".closet-parts span").allInnerTexts(),
      ["奶霜贝雷帽 ✓", "云朵针织衫", "圆圆眼镜"],
      "parts",
    );
    await footer.getByRole("button", { name: "购买并穿戴" }).click();
    await confirm.getByText("本次补齐：云朵针织衫、圆圆眼镜").waitFor();
    await page.screenshot({ path: join(shots, "confirm-set.png") });
    await confirm.getByRole("button", { name: "确认购买并穿戴" }).click();
    await toast.getByText("已购买并穿戴奶油书房套装").waitFor();
    const worn = await outfit();
    equal([worn.head, worn.clothes, worn.face], ["head.beret", "clothes.cardigan", "face.round"], "set worn");
    equal((await purchases()).at(-1).args.expectedPriceMinor, "20400", "set quote");
    await footer.getByRole("button", { name: "正在穿戴" }).waitFor();
  });

  await step("the catalogue is filtered, searched and paged with the wheel", page, async () => {
    await showAll("单件");
    await page.getByRole("navigation", { name: "装扮部件" }).getByRole("button", { name: "全部部件" }).click();
    const pageNumber = catalogue.locator(".studio-page-number");
    await pageNumber.getByText("1 / 5 页").waitFor();
    const box = await catalogue.locator(".studio-filmstrip").boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.wheel(0, 120);
    await pageNumber.getByText("2 / 5 页").waitFor();
    await page.waitForTimeout(400);
    await page.mouse.wheel(0, -120);
    await pageNumber.getByText("1 / 5 页").waitFor();
    await page.getByRole("button", { name: "筛选" }).click();
    const drawer = page.getByRole("dialog", { name: "筛选装扮" });
    await drawer.locator(".filter-choice.rarity-limited").click();
    await drawer.getByRole("button", { name: "查看 4 款装扮" }).waitFor();
    await page.screenshot({ path: join(shots, "filter-drawer.png") });
    await drawer.getByRole("button", { name: "查看 4 款装扮" }).click();
    await drawer.waitFor({ state: "hidden" });
    await page.getByRole("button", { name: "清除稀有度筛选：限定" }).waitFor();
    await catalogue.getByText("共 4 款").waitFor();
    await pageNumber.getByText("1 / 1 页").waitFor();
    await page.getByRole("searchbox", { name: "搜索装扮" }).fill("ＬＯＮＧ龙");
    await catalogue.locator(".closet-empty").getByText("没有符合条件的装扮").waitFor();
    await pageNumber.getByText("暂无结果").waitFor();
    await page.getByRole("searchbox", { name: "搜索装扮" }).fill("龙");
    await catalogue.getByText("共 2 款").waitFor();
    equal(await cards.locator("h3").allInnerTexts(), ["小青龙头冠", "青岚龙纹衣"], "dragon entries");
    await page.screenshot({ path: join(shots, "filtered.png") });
    await page.getByRole("button", { name: "清除全部" }).click();
    await catalogue.getByText("共 17 款").waitFor();
  });

  await step("the dog is claimed, switched to and switched back from", page, async () => {
    await page.getByRole("tab", { name: "角色" }).click();
    await findOnPages("狗狗 · 可可");
    await selectCard("狗狗 · 可可");
    await footer.getByRole("button", { name: "达标领取 · 解锁角色" }).click();
    await toast.getByText("已领取狗狗 · 可可").waitFor();
    equal((await call("get_snapshot")).activeCharacterId, "tolv", "claiming keeps the character");
    await footer.getByRole("button", { name: "切换为可可" }).click();
    await toast.getByText("小禾已切换为可可").waitFor();
    await footer.getByRole("button", { name: "正在陪伴" }).waitFor();
    await stage.locator('[data-character="dog"]').waitFor();
    equal((await call("get_snapshot")).activeCharacterId, "dog", "switched");
    await page.screenshot({ path: join(shots, "dog.png") });
    await catalogue.getByRole("button", { name: "上一页装扮" }).click();
    await selectCard("棉棉");
    await footer.getByRole("button", { name: "切换为棉棉" }).click();
    await toast.getByText("小禾已切换为棉棉").waitFor();
    await stage.locator('[data-character="tolv"] [data-layer="head.beret"]').waitFor();
    equal((await call("get_snapshot")).activeCharacterId, "tolv", "switched back");
  });

  await step("the ledger lists the two purchases among the rewards", page, async () => {
    // The button's tooltip is the page's own: it shows under the resting pointer and never over the
    // drawer the click opened, though the pointer stays where it was.
    const balance = page.getByRole("button", { name: "查看装扮币记录" });
    const tooltip = page.locator(".closet-balance + .page-tooltip");
    await balance.hover();
    await tooltip.waitFor({ state: "visible" });
    await balance.click();
    const drawer = page.getByRole("dialog", { name: "装扮币记录" });
    await drawer.waitFor();
    equal(await tooltip.isVisible(), false, "the tooltip shown over the open drawer");
    await drawer.locator(".ledger-rows li").first().waitFor();
    const spent = drawer
      .locator(".ledger-rows li")
      .filter({ has: page.locator(".ledger-source", { hasText: "装扮消费" }) });
    equal(await spent.locator("b").allInnerTexts(), ["\u2212204.00", "\u2212120.00"], "purchase rows");
    await drawer.getByText("累计消费 ✦ 324.00", { exact: false }).waitFor();
    await drawer.getByText(/^1 \/ \d+ 页$/).waitFor();
    await page.screenshot({ path: join(shots, "ledger.png") });
    await drawer.getByRole("button", { name: "关闭装扮币记录" }).click();
    await drawer.waitFor({ state: "hidden" });
  });

  await step("a purchase the balance no longer covers shows the back end's refusal", page, async () => {
    await page.getByRole("tab", { name: "单件" }).click();
    await page.getByRole("navigation", { name: "装扮部件" }).getByRole("button", { name: "围巾" }).click();
    await selectCard("焦糖围巾");
    await footer.getByRole("button", { name: "购买并穿戴" }).click();
    await confirm.waitFor();
    // Spent elsewhere while the confirmation is open.
    await call("purchase_item", {
      itemId: "face.sun",
      requestId: "closet-elsewhere",
      equipAfter: false,
      expectedPriceMinor: "16000",
      expectedCharacterId: "tolv",
    });
    await confirm.getByRole("button", { name: "确认购买并穿戴" }).click();
    const refusal = "装扮余额不足，健康关怀完成后可以积攒装扮币。";
    await confirm.getByRole("alert").getByText(refusal, { exact: true }).waitFor();
    await footer.getByRole("alert").getByText(refusal, { exact: true }).waitFor();
    await page.screenshot({ path: join(shots, "refusal.png") });
    await confirm.getByRole("button", { name: "再看看" }).click();
    const short = footer.locator(".shop-purchase-shortfall");
    await short.getByText("还差 64.00 装扮币").waitFor();
    equal(await short.isDisabled(), true, "shortfall button");
  });

  await step("the daily page's link and the shell's sections open the closet in their modes", page, async () => {
    await page.getByRole("navigation", { name: "主导航" }).getByRole("button", { name: "日常陪伴" }).click();
    await page.getByRole("button", { name: "查看条件装扮 ↗" }).click();
    await studio.waitFor();
    const owned = page.getByRole("switch", { name: "只看已拥有" });
    equal(await owned.isChecked(), false, "owned switch in the shop");
    // The shell's navigation, as the tray and the other windows send it.
    await call("open_main", { section: "wardrobe" });
    await page.waitForFunction(() => document.querySelector('[aria-label="只看已拥有"]')?.checked === true);
    await cards.first().waitFor();
    equal(await cards.getByText("已拥有").count(), await cards.count(), "every listed entry owned");
    await call("open_main", { section: "ledger" });
    const drawer = page.getByRole("dialog", { name: "装扮币记录" });
    await drawer.locator(".ledger-rows li").first().waitFor();
    await drawer.getByRole("button", { name: "关闭装扮币记录" }).click();
    await drawer.waitFor({ state: "hidden" });
    await page.waitForFunction(() => document.querySelector('[aria-label="只看已拥有"]')?.checked === false);
  });

  for (const [width, height, catalogueHeight] of SIZES) {
    await step(`at ${width}x${height} the closet fits without scrolling`, page, async () => {
      await page.setViewportSize({ width, height });
      await page.waitForTimeout(100);
      await fitsWithoutScrolling(catalogueHeight, `${width}x${height}`);
      // The character tab has no slot rail: the stage takes its width.
      await page.getByRole("tab", { name: "角色" }).click();
      await page.locator(".studio-stage-layout.without-slots").waitFor();
      await fitsWithoutScrolling(catalogueHeight, `${width}x${height} characters`);
      await page.screenshot({ path: join(shots, `${width}x${height}-characters.png`) });
      await page.getByRole("tab", { name: "单件" }).click();
    });
  }

  await step("at the smallest size the filter drawer and the ledger keep their content in view", page, async () => {
    await page.getByRole("button", { name: "筛选" }).click();
    const filters = page.getByRole("dialog", { name: "筛选装扮" });
    await filters.getByRole("button", { name: /^查看 \d+ 款装扮$/ }).waitFor();
    await page.screenshot({ path: join(shots, "720x620-filters.png") });
    await filters.getByRole("button", { name: "取消" }).click();
    await filters.waitFor({ state: "hidden" });
    await page.getByRole("button", { name: "查看装扮币记录" }).click();
    const ledger = page.getByRole("dialog", { name: "装扮币记录" });
    await ledger.locator(".ledger-rows li").first().waitFor();
  });
  await page.setViewportSize({ width: 1120, height: 820 });
} finally {
  await browser.close();
  child.kill("SIGTERM");
  rmSync(dataDir, { recursive: true, force: true });
}

finish("closet");
