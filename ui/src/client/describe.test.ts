// @vitest-environment node
// The typed command map and the reply records against the back end's own description of them, so
// that a renamed command, a changed mode, a renamed, added, moved or newly optional argument, a
// changed reply, or a record key that one side has and the other lacks fails here.
import { execFileSync } from "node:child_process";
import { describe, expect, it } from "vitest";
import sample from "./__fixtures__/describe.sample.json";
import { navigationSections, parseNavigationTarget } from "../app/navigation";
import { finalRefusalTexts } from "../closet/actionPayloads";
import { errorText } from "../format";
import { failurePrefixes } from "../format/text";
import { MASKED_KEYS } from "../privacy/store";
import { commandTable, eventTable } from "./commands";
import { recordKeys, type FieldSpec, type RecordName } from "./wire";

interface DescribedArg {
  key: string;
  type: string;
  optional: boolean;
  nullable: boolean;
}

interface DescribedValue {
  kind: string;
  record?: string;
  items?: DescribedValue;
  nullable: boolean;
}

interface DescribedField extends DescribedValue {
  key: string;
  optional: boolean;
}

interface Described {
  commands: { name: string; mode: string; args: DescribedArg[]; reply: string }[];
  events: { name: string; payload: string }[];
  argumentRecords?: Record<string, Record<string, string>>;
  records?: Record<string, { fields: DescribedField[] }>;
  envelope?: { record: string; maskedKeys: string[] };
  sections?: { default: string; names: string[]; idPrefixes: { prefix: string; id: string }[] };
  texts?: { failurePrefixes: string[]; finalCollectionRefusals: string[] };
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

// The records the back end describes but the pages keep no table of: the envelope is unwrapped by
// the client layer, and the reminder form sends one of two shapes (minutes from now, or a local
// time), each leaving out the other's key, which the back end reads as none.
const untabled = new Set(["PrivacyEnvelope", "ManualReminderInput"]);

/** A field as a comparable line: key, kind, the record it holds (or each element holds), flags. */
function fieldLine(
  key: string,
  field: { kind: string; record?: string; optional: boolean; nullable: boolean },
): string {
  const flags = `${field.optional ? "?" : ""}${field.nullable ? " | null" : ""}`;
  return `${key}: ${field.kind}${field.record ? `<${field.record}>` : ""}${flags}`;
}

describe("the reply records", () => {
  const described = backEndDescription();
  const records = described.records;

  it.runIf(records !== undefined)("are the records the back end describes, with the same keys, kinds and flags", () => {
    const theirs = Object.fromEntries(
      Object.entries(records ?? {})
        .filter(([name]) => !untabled.has(name))
        .map(([name, record]) => [
          name,
          record.fields.map((f) => fieldLine(f.key, { ...f, record: f.record ?? f.items?.record })).sort(),
        ]),
    );
    const ours = Object.fromEntries(
      Object.entries(recordKeys).map(([name, table]) => [
        name,
        Object.entries(table as Record<string, FieldSpec>)
          .map(([key, field]) => fieldLine(key, field))
          .sort(),
      ]),
    );
    expect(ours).toEqual(theirs);
  });

  it.runIf(records !== undefined)("mask the amounts the back end masks, and only those", () => {
    const masked = Object.entries(recordKeys).flatMap(([name, table]) =>
      Object.entries(table as Record<string, FieldSpec>)
        .filter(([, field]) => field.masked)
        .map(([key]) => `${name as RecordName}.${key}`),
    );
    expect(new Set(masked.map((path) => path.split(".")[1]))).toEqual(new Set(described.envelope?.maskedKeys));
    expect(MASKED_KEYS).toEqual(new Set(described.envelope?.maskedKeys));
  });

  it.runIf(records !== undefined)("name only tabled records as argument records", () => {
    const named = Object.values(described.argumentRecords ?? {}).flatMap((args) => Object.values(args));
    expect(named.filter((name) => !(name in recordKeys) && !untabled.has(name))).toEqual([]);
  });
});

describe("the navigation sections", () => {
  const sections = backEndDescription().sections;

  it.runIf(sections !== undefined)("are the sections the shell sends and open_main accepts", () => {
    const plain = sections!.names.filter((name) => parseNavigationTarget(name) === null);
    expect([...plain].sort()).toEqual([...navigationSections].sort());
    expect(sections!.default).toBe("dashboard");
    // Every deep link the shell names opens its target; a reminder link is its prefix and a UUID.
    const links = sections!.names.filter((name) => parseNavigationTarget(name) !== null);
    expect(links.every((name) => parseNavigationTarget(name)?.kind === "rule")).toBe(true);
    for (const { prefix, id } of sections!.idPrefixes) {
      expect(id).toBe("uuid");
      expect(parseNavigationTarget(`${prefix}0f8fad5b-d9cb-469f-a165-70867728950e`)?.kind).toBe("manual");
    }
  });
});

// The failure texts the pages branch on, against the constants the back end fails with: an edited
// refusal would otherwise make the closet resend a request id it should let go, or drop one it
// should keep, and an edited prefix would show on screen.
describe("the failure texts", () => {
  const texts = backEndDescription().texts;

  it.runIf(texts !== undefined)("strip the prefixes the back end puts before a failure", () => {
    expect([...failurePrefixes]).toEqual(texts!.failurePrefixes);
    for (const prefix of texts!.failurePrefixes)
      expect(errorText(new Error(`${prefix}: 稍后再试。`))).toBe("稍后再试。");
  });

  it.runIf(texts !== undefined)(
    "let the closet's request id go after exactly the refusals the back end calls final",
    () => {
      expect([...finalRefusalTexts].sort()).toEqual(
        texts!.finalCollectionRefusals.map((text) => errorText(text)).sort(),
      );
    },
  );
});
