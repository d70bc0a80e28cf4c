// Error texts, request ids and the view-password rule.

/** The prefixes that mark a failure for the pages (the command contract lists the same). */
export const failurePrefixes: readonly string[] = ["privacy_locked", "privacy_cooldown"];

const PRIVACY_PREFIX = new RegExp(`^(?:${failurePrefixes.join("|")}):\\s*`);

/** The message to show for a failed command: the back end's text less a privacy prefix. */
export function errorText(reason: unknown): string {
  const text = reason instanceof Error ? reason.message : String(reason);
  return text.replace(PRIVACY_PREFIX, "");
}

/** A fresh random UUID v4 in lower case, from the platform's cryptographic source. */
export function newRequestId(): string {
  return crypto.randomUUID().toLowerCase();
}

const VIEW_PASSWORD = /^[A-Za-z0-9]{4,10}$/;

export function isValidViewPassword(candidate: string): boolean {
  return VIEW_PASSWORD.test(candidate);
}
