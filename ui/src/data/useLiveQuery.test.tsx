import { act, cleanup, render } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { LiveQuery, useLiveQuery, type LiveQueryOptions, type LiveQueryResult } from "./useLiveQuery";
import { deferred } from "../testing/deferred";

const flush = () =>
  act(async () => {
    for (let i = 0; i < 5; i += 1) await Promise.resolve();
  });

/** An event source as the client layer offers it: subscribe, emit, and how many listen. */
function eventSource() {
  const handlers = new Set<() => void>();
  return {
    subscribe: (handler: () => void) => {
      handlers.add(handler);
      return Promise.resolve(() => void handlers.delete(handler));
    },
    emit: () => handlers.forEach((handler) => handler()),
    listening: () => handlers.size,
  };
}

/** Replies in the order the test settles them; every read is one pending answer. */
function readQueue<T>() {
  const pending: ReturnType<typeof deferred<T>>[] = [];
  const read = vi.fn(() => {
    const answer = deferred<T>();
    pending.push(answer);
    return answer.promise;
  });
  return { read, pending };
}

let visibility: DocumentVisibilityState = "visible";
Object.defineProperty(document, "visibilityState", { configurable: true, get: () => visibility });
const setVisibility = (next: DocumentVisibilityState) => {
  visibility = next;
  document.dispatchEvent(new Event("visibilitychange"));
};

afterEach(() => {
  cleanup();
  visibility = "visible";
  vi.useRealTimers();
});

describe("when a live query reads", () => {
  it("reads at mounting, on each event, on focus and at every interval, and stops when the page goes", async () => {
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval"] });
    const changes = eventSource();
    const read = vi.fn(() => Promise.resolve(1));
    const query = new LiveQuery({ read, events: [changes.subscribe], pollMs: 10_000 });
    const stop = query.start();
    await flush();
    expect(read).toHaveBeenCalledTimes(1);
    changes.emit();
    window.dispatchEvent(new Event("focus"));
    vi.advanceTimersByTime(10_000);
    expect(read).toHaveBeenCalledTimes(4);

    stop();
    expect(changes.listening()).toBe(0);
    window.dispatchEvent(new Event("focus"));
    vi.advanceTimersByTime(30_000);
    expect(read).toHaveBeenCalledTimes(4);
  });

  it("adopts only the latest read, and a failure only when it answers the latest read", async () => {
    const { read, pending } = readQueue<string>();
    const query = new LiveQuery({ read });
    query.start();
    query.refresh();
    pending[1]!.resolve("newer");
    await flush();
    pending[0]!.resolve("older");
    await flush();
    expect(query.getState()).toEqual({ data: "newer", error: "", loading: false, reading: false });

    query.refresh();
    query.refresh();
    pending[2]!.reject("旧的失败");
    await flush();
    expect(query.getState().error).toBe("");
    pending[3]!.reject("本地存档暂时不可用，请重启应用。");
    await flush();
    expect(query.getState()).toEqual({
      data: "newer",
      error: "本地存档暂时不可用，请重启应用。",
      loading: false,
      reading: false,
    });
  });

  it("shows a re-read as under way, and whenRead resolves once the newest read has ended", async () => {
    const { read, pending } = readQueue<string>();
    const query = new LiveQuery({ read });
    query.start();
    pending[0]!.resolve("first");
    await flush();
    let ended = false;
    query.refresh();
    void query.whenRead().then(() => (ended = true));
    expect(query.getState()).toMatchObject({ data: "first", reading: true });
    query.refresh();
    pending[1]!.resolve("overtaken");
    await flush();
    expect([ended, query.getState().reading]).toEqual([false, true]);
    pending[2]!.reject("读取失败");
    await flush();
    expect(ended).toBe(true);
    expect(query.getState()).toMatchObject({ data: "first", error: "读取失败", reading: false });
  });

  it("clears the error on the next good read unless that read keeps it", async () => {
    const { read, pending } = readQueue<number>();
    const query = new LiveQuery({ read });
    query.start();
    pending[0]!.resolve(1);
    query.setError("提醒尚未到点，请使用编辑调整未来时间。");
    query.refresh({ keepError: true });
    pending[1]!.resolve(2);
    await flush();
    expect(query.getState()).toMatchObject({ data: 2, error: "提醒尚未到点，请使用编辑调整未来时间。" });
    query.refresh();
    pending[2]!.resolve(3);
    await flush();
    expect(query.getState()).toMatchObject({ data: 3, error: "" });
  });

  it("shows a failed event registration as its error", async () => {
    const query = new LiveQuery({
      read: () => Promise.resolve(0),
      events: [() => Promise.reject("事件订阅失败")],
    });
    query.start();
    await flush();
    expect(query.getState().error).toBe("事件订阅失败");
  });

  it("asks `accept` whether a reply may replace the held value", async () => {
    const { read, pending } = readQueue<{ generation: number }>();
    const query = new LiveQuery({ read, accept: (next, held) => !held || next.generation >= held.generation });
    query.start();
    pending[0]!.resolve({ generation: 5 });
    await flush();
    query.refresh();
    pending[1]!.resolve({ generation: 4 });
    await flush();
    expect(query.getState().data).toEqual({ generation: 5 });
  });
});

describe("a live query beside writes", () => {
  it("drops a read that overlapped a write, starts none during it, and drops reads older than a held value", async () => {
    const { read, pending } = readQueue<string>();
    const query = new LiveQuery({ read });
    query.start();
    const end = query.beginWrite();
    query.refresh();
    expect(read).toHaveBeenCalledTimes(1);
    end();
    query.set("written");
    pending[0]!.resolve("before the write");
    await flush();
    expect(query.getState().data).toBe("written");

    // A read that began before the write, answering after it ended.
    query.refresh();
    const endAgain = query.beginWrite();
    endAgain();
    pending[1]!.resolve("overlapped");
    await flush();
    expect(query.getState().data).toBe("written");

    query.refresh();
    query.set((held) => `${held ?? ""}, then set`);
    pending[2]!.resolve("older than the set");
    await flush();
    expect(query.getState().data).toBe("written, then set");
  });
});

describe("a live query in a hidden window", () => {
  it("neither polls nor reads on events while hidden, and reads at once when shown", async () => {
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval"] });
    const changes = eventSource();
    const read = vi.fn(() => Promise.resolve("fresh"));
    const query = new LiveQuery({ read, events: [changes.subscribe], pollMs: 10_000 });
    query.start();
    await flush();
    expect(read).toHaveBeenCalledTimes(1);

    setVisibility("hidden");
    vi.advanceTimersByTime(60_000);
    changes.emit();
    window.dispatchEvent(new Event("focus"));
    expect(read).toHaveBeenCalledTimes(1);

    setVisibility("visible");
    expect(read).toHaveBeenCalledTimes(2);
    vi.advanceTimersByTime(10_000);
    expect(read).toHaveBeenCalledTimes(3);
  });

  it("started in a hidden window, polls nothing until shown and then reads at once", async () => {
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval"] });
    setVisibility("hidden");
    const read = vi.fn(() => Promise.resolve("fresh"));
    const query = new LiveQuery({ read, pollMs: 10_000 });
    query.start();
    await flush();
    vi.advanceTimersByTime(60_000);
    expect(read).toHaveBeenCalledTimes(1);

    setVisibility("visible");
    expect(read).toHaveBeenCalledTimes(2);
    vi.advanceTimersByTime(10_000);
    expect(read).toHaveBeenCalledTimes(3);
  });

  it("reads when shown after an event while hidden, but not after nothing happened", async () => {
    const changes = eventSource();
    const read = vi.fn(() => Promise.resolve(0));
    const query = new LiveQuery({ read, events: [changes.subscribe] });
    query.start();
    await flush();
    setVisibility("hidden");
    setVisibility("visible");
    expect(read).toHaveBeenCalledTimes(1);
    setVisibility("hidden");
    changes.emit();
    setVisibility("visible");
    expect(read).toHaveBeenCalledTimes(2);
  });
});

describe("useLiveQuery", () => {
  it("renders the adopted data and uses the latest read function", async () => {
    const seen: { query: LiveQueryResult<string> | null } = { query: null };
    function Probe(options: LiveQueryOptions<string>) {
      seen.query = useLiveQuery(options);
      return <p>{seen.query.loading ? "…" : (seen.query.data ?? seen.query.error)}</p>;
    }
    const view = render(<Probe read={() => Promise.resolve("first")} />);
    expect(view.container.textContent).toBe("…");
    await flush();
    expect(view.container.textContent).toBe("first");
    view.rerender(<Probe read={() => Promise.resolve("second")} />);
    act(() => seen.query!.refresh());
    await flush();
    expect(view.container.textContent).toBe("second");
    view.unmount();
  });
});
