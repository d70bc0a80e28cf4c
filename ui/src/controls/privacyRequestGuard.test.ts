import { describe, expect, it } from "vitest";
import { privacyRequestGuard } from "./privacyRequestGuard";

const unlocked = (epoch: number) => ({ epoch, unlocked: true });
const locked = (epoch: number) => ({ epoch, unlocked: false });

describe("privacyRequestGuard", () => {
  it("issues no ticket before it has seen an unlocked status, or while locked", () => {
    const guard = privacyRequestGuard();
    expect(guard.begin()).toBeNull();
    guard.observe(locked(3));
    expect(guard.begin()).toBeNull();
  });

  it("accepts a ticket while nothing has changed, also across repeated observations", () => {
    const guard = privacyRequestGuard();
    guard.observe(unlocked(3));
    const ticket = guard.begin();
    guard.observe(unlocked(3));
    expect(guard.accepts(ticket)).toBe(true);
  });

  it.each([
    ["the epoch changes", (g: ReturnType<typeof privacyRequestGuard>) => g.observe(unlocked(4))],
    ["the protection locks", (g: ReturnType<typeof privacyRequestGuard>) => g.observe(locked(3))],
    ["it is invalidated", (g: ReturnType<typeof privacyRequestGuard>) => g.invalidate()],
    ["a later request begins", (g: ReturnType<typeof privacyRequestGuard>) => void g.begin()],
  ])("refuses a ticket after %s", (_name, change) => {
    const guard = privacyRequestGuard();
    guard.observe(unlocked(3));
    const ticket = guard.begin();
    change(guard);
    expect(guard.accepts(ticket)).toBe(false);
  });

  it("keeps refusing an old ticket after locking and unlocking again in the same epoch", () => {
    const guard = privacyRequestGuard();
    guard.observe(unlocked(3));
    const ticket = guard.begin();
    guard.observe(locked(3));
    guard.observe(unlocked(3));
    expect(guard.accepts(ticket)).toBe(false);
    expect(guard.accepts(guard.begin())).toBe(true);
  });
});
