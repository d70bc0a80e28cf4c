import { vi } from "vitest";
import { WAIT_LIMIT_MS } from "./patience";

/**
 * Retries `check` until it stops throwing, for up to WAIT_LIMIT_MS (vi.waitFor alone gives up after
 * one second). On a timeout the last error of `check` is thrown: the expectation that never held.
 */
export const waitLong = <T>(check: () => T | Promise<T>) => vi.waitFor(check, { timeout: WAIT_LIMIT_MS, interval: 50 });
