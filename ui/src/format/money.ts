// Money is decimal text of minor units (1/100 yuan) in transit and a bigint in memory: never a
// JavaScript number, which loses digits above 2^53 and rounds cents.

const INTEGER_TEXT = /^[+-]?\d+$/;

/** Reads an optionally signed decimal integer text, or gives null. */
export function moneyToBigInt(value: string | null | undefined): bigint | null {
  if (typeof value !== "string" || !INTEGER_TEXT.test(value)) return null;
  return BigInt(value);
}

function group(digits: string): string {
  return digits.replace(/\B(?=(\d{3})+(?!\d))/g, ",");
}

function split(amount: bigint): { sign: string; whole: string; cents: string } {
  const negative = amount < 0n;
  const magnitude = negative ? -amount : amount;
  return {
    sign: negative ? "\u2212" : "",
    whole: (magnitude / 100n).toString(),
    cents: (magnitude % 100n).toString().padStart(2, "0"),
  };
}

/** The display text of an amount, without currency sign; "••••" when masked or hidden. */
export function formatMoney(value: string | null | undefined, masked = false): string {
  if (masked || value === null || value === undefined) return "••••";
  const amount = moneyToBigInt(value);
  if (amount === null) return "—";
  const { sign, whole, cents } = split(amount);
  return `${sign}${group(whole)}.${cents}`;
}

/** The yuan text of an amount for an input field: no grouping; empty for null or unreadable text. */
export function formatMoneyInput(value: string | null | undefined): string {
  const amount = moneyToBigInt(value ?? null);
  if (amount === null) return "";
  const { sign, whole, cents } = split(amount);
  return `${sign === "" ? "" : "-"}${whole}.${cents}`;
}

const MONEY_INPUT = /^(\d{1,10})(?:\.(\d{0,2}))?$/;

/** The minor units of a typed yuan amount as canonical decimal text, or null when it is not one. */
export function parseMoneyInput(text: string): string | null {
  // String.prototype.trim removes every Unicode white space, the full-width space included.
  const match = MONEY_INPUT.exec(text.trim());
  if (!match) return null;
  const whole = BigInt(match[1]!);
  const cents = BigInt((match[2] ?? "").padEnd(2, "0"));
  return (whole * 100n + cents).toString();
}

export const MAX_SALARY_MINOR = 1_000_000_000n;

/** The canonical minor-unit text of a salary the forms accept, or null. */
export function acceptedSalary(text: string): string | null {
  const parsed = parseMoneyInput(text);
  if (parsed === null) return null;
  const value = BigInt(parsed);
  return value > 0n && value <= MAX_SALARY_MINOR ? parsed : null;
}
