import { act, cleanup, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeBridge } from "../client/testing/fakeBridge";

// The renderer needs WebGL, which the test page lacks: a stand-in records what the view asks of it
// and lets the test report context loss and restoration.
const renderers: Array<{
  failure: (message: string) => void;
  ready: (g: number, t: number) => Promise<unknown>;
  disposed: boolean;
}> = [];
vi.mock("./CompanionRenderer", () => ({
  CONTEXT_LOST_TEXT: "图形上下文中断，正在等待恢复",
  releaseSceneResources: () => undefined,
  CompanionRenderer: class {
    disposed = false;
    constructor(_host: unknown, _pkg: unknown, _gltf: unknown, ready: never, failure: never) {
      renderers.push(Object.assign(this, { ready, failure }));
    }
    setPresentation() {}
    dispose() {
      this.disposed = true;
    }
  },
}));
let clips = [
  "idle",
  "walk",
  "run",
  "crouchDown",
  "crouch",
  "standFromCrouch",
  "lieDown",
  "lie",
  "standUp",
  "sleepIn",
  "sleep",
  "wake",
  "stretch",
  "jump",
  "play",
  "held",
  "turnLeft",
  "turnRight",
  "stop",
];
vi.mock("three/examples/jsm/loaders/GLTFLoader.js", () => ({
  GLTFLoader: class {
    parseAsync() {
      return Promise.resolve({ scene: { traverse: () => undefined }, animations: clips.map((name) => ({ name })) });
    }
  },
}));

const { default: CompanionView } = await import("./CompanionView");

const flush = () =>
  act(async () => {
    for (let i = 0; i < 10; i += 1) await Promise.resolve();
  });

beforeEach(() => {
  renderers.length = 0;
  vi.stubGlobal("fetch", () => Promise.resolve(new Response(new ArrayBuffer(8))));
});

afterEach(() => {
  cleanup();
  FakeBridge.outsideShell();
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe("the 3-D companion view's presenter protocol", () => {
  it("registers, beats every second, unregisters on a lost context and registers again when it returns", async () => {
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval"] });
    let generation = 4;
    const fake = new FakeBridge(
      {
        register_companion: () => ++generation,
        companion_heartbeat: () => null,
        unregister_companion: () => null,
      },
      "pet",
    ).install();
    const { container, unmount } = render(<CompanionView characterId="moonbud" label="小禾" />);
    await flush();
    expect(container.querySelector(".companion-poster")).toBeNull();
    expect(fake.calls[0]).toEqual({ command: "register_companion", args: { movementScale: 0.35 } });
    await act(async () => vi.advanceTimersByTime(2_000));
    expect(fake.calls.filter((c) => c.command === "companion_heartbeat").map((c) => c.args)).toEqual([
      { generation: 5 },
      { generation: 5 },
    ]);

    fake.calls.length = 0;
    act(() => renderers[0]!.failure("图形上下文中断，正在等待恢复"));
    await flush();
    expect(screen.getByRole("status").getAttribute("title")).toBe("图形上下文中断，正在等待恢复");
    await act(async () => vi.advanceTimersByTime(2_000));
    expect(fake.calls).toEqual([{ command: "unregister_companion", args: { generation: 5 } }]);

    act(() => renderers[0]!.failure(""));
    await flush();
    expect(screen.queryByRole("status")).toBeNull();
    expect(fake.commandsSent().at(-1)).toBe("register_companion");

    fake.calls.length = 0;
    unmount();
    expect(fake.calls).toEqual([{ command: "unregister_companion", args: { generation: 6 } }]);
    expect(renderers[0]!.disposed).toBe(true);
  });

  it("unregisters a generation that comes back after the view has gone", async () => {
    let answer!: (generation: number) => void;
    const fake = new FakeBridge(
      {
        register_companion: () => new Promise((done) => (answer = done)),
        unregister_companion: () => null,
      },
      "pet",
    ).install();
    const { unmount } = render(<CompanionView characterId="moonbud" />);
    await flush();
    unmount();
    await act(async () => answer(9));
    await flush();
    expect(fake.calls.map((c) => c.command)).toEqual(["register_companion", "unregister_companion"]);
    expect(fake.calls[1]!.args).toEqual({ generation: 9 });
  });

  it.each([
    [
      "a refused registration",
      () => new FakeBridge({}, "pet").install().rejectWith("当前角色不使用 3D 动作"),
      "当前角色不使用 3D 动作",
    ],
    ["a model without the sleep clip", () => (clips = clips.filter((c) => c !== "sleep")), "角色缺少动画：sleep"],
  ])("%s keeps the poster with the status", async (_name, arrange, text) => {
    const saved = clips;
    arrange();
    const { container } = render(<CompanionView characterId="moonbud" />);
    await flush();
    clips = saved;
    expect(screen.getByRole("status").getAttribute("title")).toBe(text);
    expect(container.querySelector(".companion-poster")?.getAttribute("src")).toBe("/characters/moonbud/poster.png");
  });

  it("outside the desktop client shows the model and sends nothing", async () => {
    const { container } = render(<CompanionView characterId="moonbud" />);
    await flush();
    expect(container.querySelector(".companion-poster")).toBeNull();
    await expect(renderers[0]!.ready(1, 2)).resolves.toBeNull();
  });
});
