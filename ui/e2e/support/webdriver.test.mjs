// @vitest-environment node
// The WebDriver client against a stand-in driver on loopback that answers every command with
// WebKit's "unknown error": a failure that may pass is tried once more while the program runs, and
// never once the program has ended, when its session is gone for good.
import { createServer } from "node:http";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { newSession, Session } from "./webdriver.mjs";

let server;
let base;
const requests = [];
beforeAll(async () => {
  server = createServer((request, response) => {
    requests.push(`${request.method} ${request.url}`);
    response.writeHead(500, { "Content-Type": "application/json" });
    response.end(JSON.stringify({ value: { error: "unknown error", message: "the window went away" } }));
  });
  await new Promise((listening) => server.listen(0, "127.0.0.1", listening));
  base = `http://127.0.0.1:${server.address().port}`;
});
afterAll(() => new Promise((closed) => server.close(closed)));

const PROGRAM_ENDED = "the program ended on SIGSEGV";

describe("a WebDriver session", () => {
  it.each([
    { name: "while the program runs, a switch of windows is tried once more", gone: null, sent: 2 },
    { name: "once the program has ended, nothing is tried again", gone: PROGRAM_ENDED, sent: 1 },
  ])("$name", async ({ gone, sent }) => {
    requests.length = 0;
    const session = new Session(base, "s1", () => (requests.length > 0 ? gone : null));
    const error = await session.switchTo("w2").catch((e) => e);
    expect(error.message).toMatch(/^POST \/window: unknown error the window went away/);
    expect(error.message.includes(PROGRAM_ENDED)).toBe(gone !== null);
    expect(requests).toEqual(Array(sent).fill("POST /session/s1/window"));
  });

  it("stops waiting on the page as soon as the program has ended", async () => {
    requests.length = 0;
    const session = new Session(base, "s1", () => (requests.length > 0 ? PROGRAM_ENDED : null));
    await expect(session.waitFor("the hover panel", () => false)).rejects.toThrow(
      `gave up waiting for the hover panel: POST /execute/sync: unknown error the window went away (${PROGRAM_ENDED})`,
    );
    expect(requests).toHaveLength(1);
  });

  it("is not waited for once the program has ended", async () => {
    requests.length = 0;
    await expect(newSession(base, {}, 60_000, () => (requests.length > 0 ? PROGRAM_ENDED : null))).rejects.toThrow(
      `no WebDriver session: ${PROGRAM_ENDED} (last: unknown error: the window went away)`,
    );
    expect(requests).toEqual(["POST /session"]);
  });
});
