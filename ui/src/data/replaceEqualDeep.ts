// Structural sharing for records read again and again: every part of `next` that equals the same
// part of `previous` is replaced by the previous object, so memoised components that take such a
// part (the equipment, the growth record) see the same object and do not render again. A record
// equal throughout comes back as `previous` itself.

const isPlainObject = (value: unknown): value is Record<string, unknown> =>
  value !== null && typeof value === "object" && Object.getPrototypeOf(value) === Object.prototype;

export function replaceEqualDeep<T>(previous: unknown, next: T): T {
  if (Object.is(previous, next)) return previous as T;
  if (Array.isArray(previous) && Array.isArray(next)) {
    const shared = next.map((item, index) => replaceEqualDeep(previous[index], item));
    const same = previous.length === next.length && shared.every((item, index) => item === previous[index]);
    return (same ? previous : shared) as T;
  }
  if (isPlainObject(previous) && isPlainObject(next)) {
    const keys = Object.keys(next);
    const shared: Record<string, unknown> = {};
    let same = Object.keys(previous).length === keys.length;
    for (const key of keys) {
      shared[key] = replaceEqualDeep(previous[key], next[key]);
      if (!Object.prototype.hasOwnProperty.call(previous, key) || shared[key] !== previous[key]) same = false;
    }
    return (same ? previous : shared) as T;
  }
  return next;
}
