import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { FakeBridge, type Handlers } from "../client/testing/fakeBridge";
import { envelope, lockedStatus } from "../client/testing/records";
import { installDialogPolyfill } from "../controls/testing/dialogPolyfill";
import { deferred } from "../testing/deferred";
import { catalogue, lilac, snapshot as closetSnapshot, status, wallet } from "./__fixtures__/catalogue";
import { ClosetStudio, type ClosetStudioProps } from "./ClosetStudio";
import type { CollectionItemStatus, Snapshot } from "./model";

// Coins are never hidden: the page works the same while the protection is locked.
const env = <T,>(data: T) => envelope(data, lockedStatus());

const shell = closetSnapshot;

/** The back end's view of the fixture catalogue: what is owned, and the statuses that differ. */
function statuses(snap: Snapshot, owned: string[], changes: Record<string, Partial<CollectionItemStatus>> = {}) {
  return catalogue.map((entry) =>
    status(entry.id, {
      owned:
        owned.includes(entry.id) || (entry.characterId !== null && snap.ownedCharacterIds.includes(entry.characterId)),
      compatible: entry.kind === "character" || entry.applicableCharacters.includes(snap.activeCharacterId),
      priceMinor: entry.acquisition === "coin" ? entry.priceMinor : "0",
      ...changes[entry.id],
    }),
  );
}

function install(handlers: Handlers) {
  return new FakeBridge(handlers).install();
}

function renderStudio(snap: Snapshot, props: Partial<ClosetStudioProps> = {}) {
  const onUpdate = vi.fn();
  const onMode = vi.fn();
  const view = render(
    <ClosetStudio snapshot={snap} catalog={catalogue} mode="shop" onMode={onMode} onUpdate={onUpdate} {...props} />,
  );
  return { ...view, onUpdate, onMode };
}

const footer = () => document.querySelector(".closet-preview-footer") as HTMLElement;
const callsOf = (bridge: FakeBridge, command: string) => bridge.calls.filter((call) => call.command === command);
const cardButton = (name: string) => screen.getByRole("button", { name: new RegExp(`^试穿${name}`) });
const statusesRead = () => vi.waitFor(() => expect(screen.queryByText("读取中")).toBeNull());

beforeAll(installDialogPolyfill);
afterEach(() => {
  cleanup();
  FakeBridge.outsideShell();
});

describe("ClosetStudio", () => {
  it("offers the first coin single, and reads a purchase it cannot afford as the shortfall", async () => {
    const snap = closetSnapshot();
    install({
      get_collection_status: () =>
        env({
          snapshot: snap,
          items: statuses(snap, ["skin.lilac"], { "skin.peach": { blockedReason: "装扮币不足" } }),
        }),
    });
    renderStudio(shell());
    const button = await within(footer()).findByRole("button", { name: "还差 580.00 装扮币" });
    expect(button.className).toContain("shop-purchase-shortfall");
    expect((button as HTMLButtonElement).disabled).toBe(true);
    expect(screen.getByRole("heading", { name: "蜜桃奶霜", level: 2 })).toBeTruthy();
  });

  it("prices a set with one part owned by its missing parts and confirms just those", async () => {
    const snap = closetSnapshot({ wallet: wallet("50000") });
    install({
      get_collection_status: () =>
        env({
          snapshot: snap,
          items: statuses(snap, ["skin.lilac", "head.beret"], {
            "set.daily": {
              canPurchase: true,
              priceMinor: "20400",
              missingComponentIds: ["clothes.cardigan", "face.round"],
            },
          }),
        }),
    });
    renderStudio(shell());
    await statusesRead();
    fireEvent.click(screen.getByRole("tab", { name: "套装" }));
    fireEvent.click(cardButton("奶油书房套装"));
    const price = footer().querySelector(".shop-preview-price") as HTMLElement;
    expect(price.textContent).toBe("补齐价格204.00装扮币");
    const parts = [...document.querySelectorAll(".closet-parts span")].map((span) => span.textContent);
    expect(parts).toEqual(["奶霜贝雷帽 ✓", "云朵针织衫", "圆圆眼镜"]);
    fireEvent.click(within(footer()).getByRole("button", { name: "购买并穿戴" }));
    const dialog = screen.getByRole("dialog", { name: "把喜欢的装扮带回家" });
    expect(within(dialog).getByText("本次补齐：云朵针织衫、圆圆眼镜")).toBeTruthy();
    expect(within(dialog).getByText("购买后为当前角色「棉棉」穿戴，不支付真实货币。")).toBeTruthy();
  });

  it("resends a purchase whose reply was lost with the same request id, and a new one after a final refusal", async () => {
    const snap = closetSnapshot({ wallet: wallet("90000") });
    const failures = ["连接中断", "装扮余额不足，健康关怀完成后可以积攒装扮币。"];
    const bridge = install({
      get_collection_status: () =>
        env({ snapshot: snap, items: statuses(snap, ["skin.lilac"], { "skin.peach": { canPurchase: true } }) }),
      purchase_item: () => {
        const failure = failures.shift();
        if (failure) throw failure;
        return env({ ...snap, equipment: { ...lilac, skin: "skin.peach" } });
      },
    });
    renderStudio(shell());
    fireEvent.click(await within(footer()).findByRole("button", { name: "购买并穿戴" }));
    const dialog = screen.getByRole("dialog", { name: "把喜欢的装扮带回家" });
    const confirm = within(dialog).getByRole("button", { name: "确认购买并穿戴" });
    fireEvent.click(confirm);
    expect(await within(dialog).findByText("连接中断")).toBeTruthy();
    fireEvent.click(confirm);
    const refusal = "装扮余额不足，健康关怀完成后可以积攒装扮币。";
    expect(await within(dialog).findByText(refusal)).toBeTruthy();
    expect(within(footer()).getByRole("alert").textContent).toBe(refusal);
    fireEvent.click(confirm);
    expect(await screen.findByText("已购买并穿戴蜜桃奶霜")).toBeTruthy();
    const ids = callsOf(bridge, "purchase_item").map((call) => call.args.requestId);
    expect(ids[0]).toBe(ids[1]);
    expect(ids[2]).not.toBe(ids[1]);
    expect(callsOf(bridge, "purchase_item")[0]!.args).toMatchObject({
      itemId: "skin.peach",
      equipAfter: true,
      expectedPriceMinor: "68000",
      expectedCharacterId: "tolv",
    });
  });

  it("sends one purchase for a double press, and shows every entry as unread until the next status", async () => {
    const snap = closetSnapshot({ wallet: wallet("90000") });
    const reply = deferred<ReturnType<typeof env<Snapshot>>>();
    const nextStatus = deferred<null>();
    let reads = 0;
    const bridge = install({
      get_collection_status: () => {
        reads += 1;
        const ready = env({
          snapshot: snap,
          items: statuses(snap, ["skin.lilac"], { "skin.peach": { canPurchase: true } }),
        });
        return reads === 1 ? ready : nextStatus.promise.then(() => ready);
      },
      purchase_item: () => reply.promise,
    });
    const { onUpdate } = renderStudio(shell());
    fireEvent.click(await within(footer()).findByRole("button", { name: "购买并穿戴" }));
    const confirm = within(screen.getByRole("dialog")).getByRole("button", { name: "确认购买并穿戴" });
    act(() => {
      confirm.click();
      confirm.click();
    });
    await act(async () => reply.resolve(env({ ...snap, equipment: { ...lilac, skin: "skin.peach" } })));
    expect(callsOf(bridge, "purchase_item")).toHaveLength(1);
    expect(onUpdate).toHaveBeenCalledWith(expect.objectContaining({ equipment: { ...lilac, skin: "skin.peach" } }));
    expect(await within(footer()).findByRole("button", { name: "正在读取资格…" })).toBeTruthy();
    expect(screen.getAllByText("读取中")).toHaveLength(4);
    await act(async () => nextStatus.resolve(null));
    expect(screen.queryByText("读取中")).toBeNull();
  });

  it("takes the skin off by putting the base skin back, which cannot be taken off itself", async () => {
    const peach = closetSnapshot({ equipment: { ...lilac, skin: "skin.peach" } });
    const base = closetSnapshot();
    let current = peach;
    const bridge = install({
      get_collection_status: () => env({ snapshot: current, items: statuses(current, ["skin.lilac", "skin.peach"]) }),
      equip_item: () => {
        current = base;
        return env(base);
      },
    });
    renderStudio(shell());
    const skinRow = () =>
      within(document.querySelector(".closet-current-parts") as HTMLElement)
        .getByText("皮肤")
        .closest("li")!;
    const restore = await within(skinRow()).findByRole("button", { name: "恢复" });
    await screen.findByText("蜜桃奶霜", { selector: "strong" });
    fireEvent.click(restore);
    expect(await screen.findByText("穿搭已更新")).toBeTruthy();
    expect(callsOf(bridge, "equip_item")[0]!.args).toMatchObject({
      slot: "skin",
      itemId: "skin.lilac",
      expectedCharacterId: "tolv",
    });
    expect((within(skinRow()).getByRole("button", { name: "恢复" }) as HTMLButtonElement).disabled).toBe(true);
  });

  it("tries a wearable that does not fit on the character it fits, and offers to switch to it", async () => {
    const snap = closetSnapshot({
      activeCharacterId: "cat",
      equipmentByCharacter: { cat: { ...lilac }, tolv: { ...lilac, face: "face.round" } },
    });
    const bridge = install({
      get_collection_status: () => env({ snapshot: snap, items: statuses(snap, ["skin.lilac", "clothes.wing"]) }),
      switch_character: () => env({ ...snap, activeCharacterId: "tolv" }),
    });
    renderStudio(shell({ activeCharacterId: "cat" }));
    await statusesRead();
    fireEvent.click(screen.getByRole("button", { name: "衣服" }));
    fireEvent.click(screen.getByRole("button", { name: "试穿星夜羽翼披肩，将预览其他角色" }));
    const stage = document.querySelector(".closet-preview-scene") as HTMLElement;
    expect(stage.querySelector('[data-character="tolv"] [data-layer="clothes.wing"]')).toBeTruthy();
    expect(stage.querySelector('[data-layer="face.round"]')).toBeTruthy();
    expect(screen.getByText("试穿效果")).toBeTruthy();
    expect((screen.getByRole("button", { name: "撤销试穿" }) as HTMLButtonElement).disabled).toBe(false);
    fireEvent.click(within(footer()).getByRole("button", { name: "切换棉棉后试穿" }));
    expect(await screen.findByText("小禾已切换为棉棉")).toBeTruthy();
    expect(callsOf(bridge, "switch_character")[0]!.args).toMatchObject({ characterId: "tolv" });
  });

  it("claims a character without switching to it, then offers the switch", async () => {
    const before = closetSnapshot();
    const after = closetSnapshot({ ownedCharacterIds: ["tolv", "cat", "dog"] });
    let current = before;
    const bridge = install({
      get_collection_status: () =>
        env({
          snapshot: current,
          items: statuses(current, ["skin.lilac"], current === before ? { "character.dog": { claimable: true } } : {}),
        }),
      claim_item: () => {
        current = after;
        return env(after);
      },
    });
    renderStudio(shell());
    await statusesRead();
    fireEvent.click(screen.getByRole("tab", { name: "角色" }));
    fireEvent.click(cardButton("狗狗 · 可可"));
    fireEvent.click(within(footer()).getByRole("button", { name: "达标领取 · 解锁角色" }));
    expect(await screen.findByText("已领取狗狗 · 可可")).toBeTruthy();
    expect(await within(footer()).findByRole("button", { name: "切换为可可" })).toBeTruthy();
    expect(callsOf(bridge, "claim_item")[0]!.args).toMatchObject({
      itemId: "character.dog",
      equipAfter: false,
      expectedCharacterId: "tolv",
    });
    expect(callsOf(bridge, "switch_character")).toHaveLength(0);
  });

  it("opens the ledger in the ledger mode and returns to the shop when it closes", async () => {
    const snap = closetSnapshot();
    install({
      get_collection_status: () => env({ snapshot: snap, items: statuses(snap, ["skin.lilac"]) }),
      list_wallet_entries: () => env([]),
    });
    const { onMode } = renderStudio(shell(), { mode: "ledger" });
    const drawer = await screen.findByRole("dialog", { name: "装扮币记录" });
    expect(await within(drawer).findByText("第一份小欢喜，还在路上")).toBeTruthy();
    fireEvent.click(within(drawer).getByRole("button", { name: "关闭装扮币记录" }));
    await vi.waitFor(() => expect(onMode).toHaveBeenCalledWith("shop"));
  });

  it("flips the catalogue's page with the wheel, but not while the filter drawer is open", async () => {
    const snap = closetSnapshot();
    install({ get_collection_status: () => env({ snapshot: snap, items: statuses(snap, ["skin.lilac"]) }) });
    renderStudio(shell());
    await statusesRead();
    const section = screen.getByRole("region", { name: "分页装扮目录" });
    const wheel = () =>
      fireEvent(
        section.querySelector("article")!,
        new WheelEvent("wheel", { deltaY: 60, bubbles: true, cancelable: true }),
      );
    const pageNumber = () => section.querySelector(".studio-page-number")!.textContent;
    expect(pageNumber()).toBe("1 / 3 页");
    wheel();
    expect(pageNumber()).toBe("2 / 3 页");
    fireEvent.click(screen.getByRole("button", { name: "筛选" }));
    await new Promise((done) => setTimeout(done, 400));
    wheel();
    expect(pageNumber()).toBe("2 / 3 页");
  });
});
