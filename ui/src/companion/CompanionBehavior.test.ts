import { describe, expect, it } from "vitest";
import { CompanionBehavior, type Intent, type Motion } from "./CompanionBehavior";

// Records every motion the behaviour takes (also the ones a completion passes through on its
// way), requests the intent every "frame" and completes each one-shot, as the renderer does.
function watch(behavior: CompanionBehavior): Motion[] {
  const seen: Motion[] = [];
  let motion = behavior.motion;
  Object.defineProperty(behavior, "motion", {
    get: () => motion,
    set: (next: Motion) => {
      if (next !== motion) seen.push(next);
      motion = next;
    },
  });
  return seen;
}

function run(behavior: CompanionBehavior, intent: Intent, steps = 12): void {
  for (let i = 0; i < steps; i += 1) {
    behavior.request(intent);
    if (behavior.oneShot()) behavior.complete(behavior.motion);
  }
}

describe("the companion's motions", () => {
  it.each<[string, Intent[], Motion[]]>([
    ["falling asleep from idle", ["sleep"], ["lieDown", "lie", "sleepIn", "sleep"]],
    ["waking", ["sleep", "idle"], ["wake", "lie", "standUp", "idle", "stretch", "idle"]],
    ["stopping a walk", ["walk", "idle"], ["stop", "idle"]],
    ["an active play", ["jump", "play"], ["play"]],
    ["crouching and getting up", ["crouch", "walk"], ["standFromCrouch", "idle", "walk"]],
    ["a walk from idle", ["walk"], ["walk"]],
  ])("%s", (_name, intents, expected) => {
    const behavior = new CompanionBehavior();
    for (const intent of intents.slice(0, -1)) run(behavior, intent);
    const seen = watch(behavior);
    run(behavior, intents.at(-1)!);
    expect(seen).toEqual(expected);
  });

  it("held interrupts a one-shot at once and returns through idle", () => {
    const behavior = new CompanionBehavior();
    behavior.request("sleep");
    expect(behavior.motion).toBe("lieDown");
    behavior.request("held");
    expect(behavior.motion).toBe("held");
    behavior.request("walk");
    expect(behavior.motion).toBe("walk");
  });

  it("an intent change during a one-shot waits for its end", () => {
    const behavior = new CompanionBehavior();
    behavior.request("sleep");
    behavior.request("run");
    expect(behavior.motion).toBe("lieDown");
    behavior.complete("sleepIn");
    expect(behavior.motion).toBe("lieDown");
    behavior.complete("lieDown");
    expect(behavior.motion).toBe("standUp");
  });
});
