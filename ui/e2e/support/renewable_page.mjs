// Pages of a test file that outlive a crash of their renderer. Chromium can lose a page's renderer
// (a crash, or a machine short of memory); Playwright's page is then dead for good, and every later
// call on it fails with "Page crashed", however often it is tried. The pages of a context made by
// `renewablePages` are handles instead: each passes every call on to the page it holds and keeps what
// the file set up on it (listeners, routes, init scripts, exposed functions, viewport, headers,
// media and time limits), so that `renewPage` can open a fresh page in the same context with
// the same set-up and hold that one from then on. Locators made from a handle find their elements in
// whichever page it holds when they act, so those a file made before the crash serve the fresh page.
// A page's clock is its context's, which a fresh page has already.

// Calls that set a page up, made again in the same order on a fresh page.
const SET_UP = new Set([
  "on",
  "addListener",
  "route",
  "addInitScript",
  "exposeFunction",
  "exposeBinding",
  "setViewportSize",
  "setExtraHTTPHeaders",
  "emulateMedia",
  "setDefaultTimeout",
  "setDefaultNavigationTimeout",
]);
// Calls that take back a set-up call: a listener or a route removed.
const UNDOES = {
  off: ["on", "addListener"],
  removeListener: ["on", "addListener"],
  unroute: ["route"],
  unrouteAll: ["route"],
};
// Calls that make a locator (of a page, a locator or a frame locator) rather than act.
const LOCATOR_MAKERS = new Set([
  "locator",
  "getByRole",
  "getByText",
  "getByLabel",
  "getByPlaceholder",
  "getByAltText",
  "getByTitle",
  "getByTestId",
  "frameLocator",
  "filter",
  "first",
  "last",
  "nth",
  "and",
  "or",
  "contentFrame",
  "owner",
]);

const HOLDER = Symbol("page holder");
const RESOLVE = Symbol("resolve locator");

/**
 * What Chromium reports of the renderers it loses, for the pages of one browser, by the page's target
 * id: whether the renderer crashed, ran out of memory or was killed, and its exit code (5: a trap,
 * 11: a segmentation fault, 9: killed).
 */
class CrashReports {
  static #ofBrowser = new WeakMap();

  /** The reports of `browser`, listened to from the first call on. */
  static async of(browser) {
    let reports = CrashReports.#ofBrowser.get(browser);
    if (!reports) {
      reports = new CrashReports();
      CrashReports.#ofBrowser.set(browser, reports);
      reports.ready = reports.#listen(browser);
    }
    await reports.ready;
    return reports;
  }

  #byTarget = new Map(); // target id -> { arrived: Promise<string>, arrive(text) }

  async #listen(browser) {
    try {
      const session = await browser.newBrowserCDPSession();
      session.on("Target.targetCrashed", ({ targetId, status, errorCode }) =>
        this.#entry(targetId).arrive(`Chromium: the renderer ${status}, exit code ${errorCode}`),
      );
      await session.send("Target.setDiscoverTargets", { discover: true });
    } catch {
      // A browser without the DevTools protocol's target domain: crashes are told without a report.
    }
  }

  #entry(targetId) {
    if (!this.#byTarget.has(targetId)) {
      let arrive;
      const arrived = new Promise((resolve) => (arrive = resolve));
      this.#byTarget.set(targetId, { arrived, arrive });
    }
    return this.#byTarget.get(targetId);
  }

  /** The report of `targetId` once it has come (it can follow the page's own notice), else a note. */
  async text(targetId, timeoutMs) {
    if (!targetId) return "no report: the page's target is unknown";
    let timer;
    const late = new Promise((resolve) => {
      timer = setTimeout(() => resolve(`no report within ${timeoutMs} ms`), timeoutMs);
    });
    try {
      return await Promise.race([this.#entry(targetId).arrived, late]);
    } finally {
      clearTimeout(timer);
    }
  }
}

/** The target id by which Chromium names `page` in its reports; null when it cannot be read. */
async function targetIdOf(page) {
  try {
    const session = await page.context().newCDPSession(page);
    const { targetInfo } = await session.send("Target.getTargetInfo");
    await session.detach().catch(() => {});
    return targetInfo.targetId;
  } catch {
    return null;
  }
}

/** The Playwright object behind a handle or a lazy locator, and the same for those inside options. */
function unwrap(value) {
  if (value === null || typeof value !== "object") return value;
  if (value[RESOLVE]) return value[RESOLVE]();
  if (value[HOLDER]) return value[HOLDER].page;
  if (Array.isArray(value)) return value.map(unwrap);
  if (Object.getPrototypeOf(value) !== Object.prototype) return value;
  return Object.fromEntries(Object.entries(value).map(([key, inner]) => [key, unwrap(inner)]));
}

/** A locator made by `chain` from the page `holder` holds, made anew when it holds another. */
function lazyLocator(holder, chain) {
  let madeFor = null;
  let made = null;
  const resolve = () => {
    if (madeFor !== holder.page) {
      made = chain.reduce((from, [key, args]) => from[key](...unwrap(args)), holder.page);
      madeFor = holder.page;
    }
    return made;
  };
  return new Proxy(Object.create(null), {
    get(_, key) {
      if (key === RESOLVE) return resolve;
      // Not a promise: `await locator` must not act.
      if (key === "then") return undefined;
      if (LOCATOR_MAKERS.has(key)) return (...args) => lazyLocator(holder, [...chain, [key, args]]);
      const locator = resolve();
      const value = locator[key];
      return typeof value === "function" ? (...args) => value.apply(locator, unwrap(args)) : value;
    },
  });
}

/** The page a handle holds, what was set up on it, and how to open a fresh one in its place. */
class PageHolder {
  constructor(first, openFresh, reports) {
    this.page = first;
    this.openFresh = openFresh;
    this.reports = reports;
    this.setUp = []; // [method, arguments], in the order they were made
    this.crashed = new WeakSet();
    this.targets = new WeakMap(); // page -> its target id
  }

  async watch(page) {
    page.on("crash", () => this.crashed.add(page));
    this.targets.set(page, await targetIdOf(page));
  }

  record(key, args) {
    if (SET_UP.has(key)) this.setUp.push([key, args]);
    const undone = UNDOES[key];
    if (!undone) return;
    // As the page does: the listener or handler named, or every route of the address (or at all).
    this.setUp = this.setUp.filter(
      ([made, madeArgs]) =>
        !undone.includes(made) ||
        (key !== "unrouteAll" && madeArgs[0] !== args[0]) ||
        (args[1] !== undefined && madeArgs[1] !== args[1]),
    );
  }

  async renew() {
    const old = this.page;
    const fresh = await this.openFresh();
    await this.watch(fresh);
    for (const [key, args] of this.setUp) await fresh[key](...unwrap(args));
    this.page = fresh;
    await old.close().catch(() => {});
  }
}

/** A handle of the page `holder` holds, which records the calls that set it up. */
function pageHandle(holder) {
  const handle = new Proxy(Object.create(Object.getPrototypeOf(holder.page)), {
    get(_, key) {
      if (key === HOLDER) return holder;
      if (key === "then") return undefined;
      if (LOCATOR_MAKERS.has(key)) return (...args) => lazyLocator(holder, [[key, args]]);
      const page = holder.page;
      const value = page[key];
      if (typeof value !== "function") return value;
      return (...args) => {
        holder.record(key, args);
        const result = value.apply(page, unwrap(args));
        return result === page ? handle : result;
      };
    },
    has: (_, key) => key in holder.page,
  });
  return handle;
}

/** Makes every page `context.newPage()` opens from now on a renewable one; resolves with the context. */
export async function renewablePages(context) {
  const reports = await CrashReports.of(context.browser());
  const open = context.newPage.bind(context);
  context.newPage = async () => {
    const holder = new PageHolder(await open(), open, reports);
    await holder.watch(holder.page);
    return pageHandle(holder);
  };
  return context;
}

/** Whether `page` can be opened afresh (it came from a context of `renewablePages`). */
export const isRenewable = (page) => Boolean(page?.[HOLDER]);

/** Whether the renderer of the page that `page` holds has crashed. */
export const hasCrashed = (page) => {
  const holder = page?.[HOLDER];
  return Boolean(holder?.crashed.has(holder.page));
};

/** What Chromium said of the crash of the page that `page` holds, waiting at most `timeoutMs` for it. */
export const crashReportOf = (page, timeoutMs) => {
  const holder = page?.[HOLDER];
  if (!holder) return Promise.resolve("no report: the page is not a renewable one");
  return holder.reports.text(holder.targets.get(holder.page), timeoutMs);
};

/** Opens a fresh page in the handle's context with the same set-up and makes the handle hold it. */
export const renewPage = (page) => page[HOLDER].renew();
