import { act, cleanup, render } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { LiveQuery } from "./useLiveQuery";
import {
  createWriteLock,
  useIdempotentWrite,
  WRITE_IN_FLIGHT_TEXT,
  WriteInFlightError,
  type IdempotentWrite,
} from "./useIdempotentWrite";
import { deferred } from "../testing/deferred";

afterEach(cleanup);

function mount(options: Parameters<typeof useIdempotentWrite>[0] = {}) {
  const seen: { write: IdempotentWrite | null } = { write: null };
  function Probe() {
    seen.write = useIdempotentWrite(options);
    return null;
  }
  render(<Probe />);
  return () => seen.write!;
}

const attempt = (write: IdempotentWrite, key: string, send: (id: string) => Promise<unknown>) =>
  act(async () => write.run(key, send).catch((reason: unknown) => reason));

describe("request ids", () => {
  it("keeps a payload's id across failures, draws a new one after success, and one per payload", async () => {
    const write = mount();
    const sent: string[] = [];
    let fail = true;
    const send = (id: string) => {
      sent.push(id);
      return fail ? Promise.reject("本地存档暂时不可用，请重启应用。") : Promise.resolve(id);
    };
    expect(await attempt(write(), "a", send)).toBe("本地存档暂时不可用，请重启应用。");
    expect(write().error).toBe("本地存档暂时不可用，请重启应用。");
    await attempt(write(), "a", send);
    await attempt(write(), "b", send);
    fail = false;
    await attempt(write(), "a", send);
    await attempt(write(), "a", send);
    expect(write().error).toBe("");

    const [a1, a2, b, a3, a4] = sent;
    expect(a2).toBe(a1);
    expect(b).not.toBe(a1);
    expect(a3).toBe(a1);
    expect(a4).not.toBe(a1);
  });
});

describe("one write at a time", () => {
  it("holds one action at a time and keeps a failed action's request id for the retry", () => {
    let n = 0;
    const lock = createWriteLock(() => `id-${++n}`);
    expect(lock.begin("a")).toBe("id-1");
    expect(lock.begin("b")).toBeNull();
    lock.finish("a", false);
    expect(lock.begin("a")).toBe("id-1");
    lock.finish("a", true);
    expect(lock.begin("a")).toBe("id-2");
  });

  it("refuses a second write without sending it, and shows which write runs", async () => {
    const onStart = vi.fn();
    const write = mount({ onStart });
    const gate = deferred<string>();
    let first!: Promise<string>;
    act(() => {
      first = write().run("save", () => gate.promise, { label: "complete:7" });
    });
    expect(write()).toMatchObject({ busy: true, busyKey: "complete:7" });
    expect(write().running()).toBe(true);

    const second = vi.fn(() => Promise.resolve("never"));
    const refusal = await write()
      .run("other", second)
      .catch((reason: unknown) => reason);
    expect(refusal).toBeInstanceOf(WriteInFlightError);
    expect((refusal as Error).message).toBe(WRITE_IN_FLIGHT_TEXT);
    expect(second).not.toHaveBeenCalled();
    expect(onStart).toHaveBeenCalledTimes(1);

    gate.resolve("done");
    await act(async () => {
      expect(await first).toBe("done");
    });
    expect(write()).toMatchObject({ busy: false, busyKey: null });
  });

  it("pauses the reads of its queries while it runs and drops the ones that overlapped it", async () => {
    const answers: ReturnType<typeof deferred<string>>[] = [];
    const read = vi.fn(() => {
      answers.push(deferred<string>());
      return answers.at(-1)!.promise;
    });
    const query = new LiveQuery({ read });
    query.start();
    const write = mount({ queries: [query] });
    const gate = deferred<string>();
    let running!: Promise<string>;
    act(() => {
      running = write().run("k", () => gate.promise);
    });
    query.refresh();
    expect(read).toHaveBeenCalledTimes(1);
    gate.resolve("written");
    await act(async () => {
      query.set(await running);
    });
    answers[0]!.resolve("older");
    await act(async () => {
      await Promise.resolve();
    });
    expect(query.getState().data).toBe("written");
    query.refresh();
    expect(read).toHaveBeenCalledTimes(2);
  });
});
