// What the browser test files share: starting tolv-host --serve on a free loopback port, and the
// tests' own requests to it; and tolv-host over its JSON lines, for the scripts that prepare a data folder.
import { spawn } from "node:child_process";
import { createInterface } from "node:readline";
import { endsWithTheFile } from "./harness.mjs";
import { WAIT_MS } from "./patience.mjs";

// Starts `host` serving `pages` with its databases in `data` and its clock at `clock`; resolves with
// the child process and the address it serves.
export function startHost(host, { data, clock, pages }) {
  const child = endsWithTheFile(
    spawn(host, ["--data", data, "--clock", clock, "--serve", "0", "--pages", pages], {
      stdio: ["ignore", "pipe", "pipe"],
    }),
  );
  let errors = "";
  child.stderr.on("data", (chunk) => (errors += chunk));
  return new Promise((resolve, reject) => {
    let out = "";
    const timer = setTimeout(
      () => reject(new Error(`tolv-host did not say where it serves within ${WAIT_MS} ms: ${errors}`)),
      WAIT_MS,
    );
    child.stdout.on("data", (chunk) => {
      out += chunk;
      const match = /serving (http:\/\/127\.0\.0\.1:\d+\/)/.exec(out);
      if (match) {
        clearTimeout(timer);
        resolve({ child, url: match[1] });
      }
    });
    child.on("exit", (code) => reject(new Error(`tolv-host ended with ${code}: ${errors}`)));
  });
}

/**
 * Runs `host` on its command lines (no server) with its databases in `data` and its clock at
 * `clock`, to prepare a data folder. Resolves with { call(command, args), setClock(iso), stop() }:
 * `call` resolves with the reply (the envelope's data when there is one) and rejects with the back
 * end's error text.
 */
export function hostSession(host, { data, clock }) {
  const child = endsWithTheFile(spawn(host, ["--data", data, "--clock", clock], { stdio: ["pipe", "pipe", "pipe"] }));
  const waiting = [];
  let errors = "";
  let pending = "";
  child.stderr.on("data", (chunk) => (errors += chunk));
  child.stdout.on("data", (chunk) => {
    pending += chunk;
    let end;
    while ((end = pending.indexOf("\n")) >= 0) {
      const line = JSON.parse(pending.slice(0, end));
      pending = pending.slice(end + 1);
      // Events are interleaved with the replies; the replies come in the order of the commands.
      if ("event" in line) continue;
      const next = waiting.shift();
      if (!next) continue;
      if ("err" in line) next.reject(new Error(line.err));
      else
        next.resolve(
          line.ok && typeof line.ok === "object" && "privacy" in line.ok && "data" in line.ok ? line.ok.data : line.ok,
        );
    }
  });
  child.on("exit", (code) => {
    for (const next of waiting.splice(0)) next.reject(new Error(`tolv-host ended with ${code}: ${errors}`));
  });
  const send = (line) => child.stdin.write(`${JSON.stringify(line)}\n`);
  return {
    call: (command, args = {}) =>
      new Promise((resolve, reject) => {
        waiting.push({ resolve, reject });
        send({ cmd: command, args });
      }),
    setClock: async (iso) => send({ clock: iso }),
    stop: () =>
      new Promise((resolve) => {
        child.once("exit", resolve);
        child.stdin.end();
      }),
  };
}

/** A failed request's reason, with the system's code when there is one (ECONNRESET, ...). */
export const failureReason = (error) => {
  const cause = error?.cause?.code ?? error?.cause?.message;
  return `${error?.message ?? error}${cause ? ` (${cause})` : ""}`;
};

/**
 * fetch() for the tests' own requests to the host (its test controls, its bridge script). The host
 * closes a kept-alive connection after a second without requests; on a busy machine a request can
 * go out on such a connection as it closes and meet a reset, without ever reaching the host. A
 * request that gets no answer at all is therefore sent once more, with the reason printed; an
 * answer of any status is kept.
 */
export async function hostFetch(url, init = {}) {
  try {
    return await fetch(url, init);
  } catch (error) {
    console.log(`       (${init.method ?? "GET"} ${new URL(url).pathname}: ${failureReason(error)}; trying once more)`);
    return fetch(url, init);
  }
}

/**
 * tolv-host over its JSON lines, with its databases in `data` (and its clock at `clock` when given):
 * `call` sends one command and resolves with its reply (the envelope's data) or rejects with its
 * refusal, `setClock` moves the host's clock, `end` closes its input and waits for it to exit.
 */
export function lineHost(host, { data, clock }) {
  const args = clock === undefined ? ["--data", data] : ["--data", data, "--clock", clock];
  const child = spawn(host, args, { stdio: ["pipe", "pipe", "inherit"] });
  const waiting = [];
  createInterface({ input: child.stdout }).on("line", (line) => {
    const message = JSON.parse(line);
    if ("ok" in message || "err" in message) waiting.shift()?.(message);
  });
  const call = (cmd, args = {}) =>
    new Promise((done, fail) => {
      waiting.push((message) => {
        if ("err" in message) fail(new Error(`${cmd}: ${message.err}`));
        else done(message.ok && typeof message.ok === "object" && "data" in message.ok ? message.ok.data : message.ok);
      });
      child.stdin.write(`${JSON.stringify({ cmd, args })}\n`);
    });
  const setClock = async (clock) => child.stdin.write(`${JSON.stringify({ clock })}\n`);
  const end = () =>
    new Promise((done) => {
      child.once("exit", done);
      child.stdin.end();
    });
  return { call, setClock, end };
}
