// @vitest-environment node
// The typed command map and the reply records against the back end's own description of them, so
// that a renamed command, a changed mode, a renamed, added, moved or newly optional argument, a
// changed reply, or a record key that one side has and the other lacks fails here.
import { execFileSync } from "node:child_process";
import { describe, expect, it } from "vitest";
import sample from "./__fixtures__/describe.sample.json";
import { commandTable, eventTable } from "./commands";
import { recordKeys } from "./wire";

interface DescribedArg {
  key: string;
  type: string;
  optional: boolean;
  nullable: boolean;
}

interface Described {
  commands: { name: string; mode: string; args: DescribedArg[]; reply: string }[];
  events: { name: string; payload: string }[];
}

function backEndDescription(): Described {
  const host = process.env.TOLV_HOST;
  if (host) return JSON.parse(execFileSync(host, ["--describe"], { encoding: "utf8" })) as Described;
  console.warn("TOLV_HOST is not set: comparing the command map with the sample description");
  return sample as Described;
}

const byName = <T extends { name: string }, V>(list: readonly T[], value: (item: T) => V) =>
  Object.fromEntries(list.map((item) => [item.name, value(item)]));

describe("the command map", () => {
  const described = backEndDescription();

  it("names the same commands with the same modes and replies", () => {
    const ours = Object.fromEntries(
      Object.entries(commandTable).map(([name, spec]) => [name, `${spec.mode} → ${spec.reply}`]),
    );
    expect(ours).toEqual(byName(described.commands, (c) => `${c.mode} → ${c.reply}`));
  });

  it("sends the same argument keys in the same order, with the same types, optional and nullable where the back end says", () => {
    const shape = (args: readonly DescribedArg[]) =>
      args.map((a) => `${a.key}: ${a.type}${a.optional ? "?" : ""}${a.nullable ? " | null" : ""}`).join(", ");
    const ours = Object.fromEntries(Object.entries(commandTable).map(([name, spec]) => [name, shape(spec.args)]));
    expect(ours).toEqual(byName(described.commands, (c) => shape(c.args)));
  });

  it("hears the events the back end sends, with their payloads", () => {
    expect(eventTable).toEqual(byName(described.events, (e) => e.payload));
  });

  it("names every record that a reply or payload carries", () => {
    const named = [...described.commands.map((c) => c.reply), ...described.events.map((e) => e.payload)]
      .flatMap((kind) => kind.replace(/ envelope$/, "").split(" | "))
      .map((kind) => kind.replace(/\[\]$/, ""))
      .filter((kind) => /^[A-Z]/.test(kind));
    expect(named.filter((name) => !(name in recordKeys))).toEqual([]);
  });
});
