// @vitest-environment node
// The typed command map against the back end's own description of its commands, so that a renamed
// command, a changed mode or a renamed, added, moved or newly optional argument fails here.
import { execFileSync } from "node:child_process";
import { describe, expect, it } from "vitest";
import sample from "./__fixtures__/describe.sample.json";
import { commandTable, eventTable } from "./commands";

interface Described {
  commands: { name: string; mode: string; args: { key: string; optional: boolean }[] }[];
  events: { name: string }[];
}

function backEndDescription(): Described {
  const host = process.env.TOLV_HOST;
  if (host) return JSON.parse(execFileSync(host, ["--describe"], { encoding: "utf8" })) as Described;
  console.warn("TOLV_HOST is not set: comparing the command map with the hand-written sample description");
  return sample as Described;
}

describe("the command map", () => {
  const described = backEndDescription();

  it("names the same commands with the same modes", () => {
    const ours = Object.entries(commandTable)
      .map(([name, spec]) => `${name} ${spec.mode}`)
      .sort();
    expect(ours).toEqual(described.commands.map((c) => `${c.name} ${c.mode}`).sort());
  });

  it("sends the same argument keys in the same order, optional where the back end allows it", () => {
    const shape = (args: readonly { key: string; optional: boolean }[]) =>
      args.map((a) => `${a.key}${a.optional ? "?" : ""}`).join(", ");
    const theirs = Object.fromEntries(described.commands.map((c) => [c.name, shape(c.args)]));
    const ours = Object.fromEntries(Object.entries(commandTable).map(([name, spec]) => [name, shape(spec.args)]));
    expect(ours).toEqual(theirs);
  });

  it("hears the events the back end sends", () => {
    expect(Object.keys(eventTable).sort()).toEqual(described.events.map((e) => e.name).sort());
  });
});
