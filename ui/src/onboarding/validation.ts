// The adoption form's own checks, in their fixed order; the first failure is the one shown.
import type { Settings } from "../client/wire";
import { acceptedSalary } from "../format";

export const NAME_TEXT = "给小伙伴取一个 1 至 24 字的名字吧，请不要包含换行或控制字符。";
export const SALARY_TEXT = "请输入大于 0 且不超过 1000 万元的月薪，最多保留两位小数。";
export const TIMES_TEXT = "请完整填写上班、午休开始、午休结束和下班时间。";
export const ORDER_TEXT = "时间需要按上班 → 午休开始 → 午休结束 → 下班排列；没有午休时，两个午休时间可以相同。";
export const WEEKDAY_TEXT = "至少选择一个通常工作日，个人请假或补班可以在领养后追加。";
export const ZONE_TEXT = "请选择有效的作息时区。";

// Unicode control characters: U+0000 to U+001F and U+007F to U+009F.
const CONTROL = /\p{Cc}/u;
const CLOCK = /^([01]\d|2[0-3]):[0-5]\d$/;
export function isUsableZone(zone: unknown): boolean {
  if (typeof zone !== "string" || zone === "") return false;
  try {
    new Intl.DateTimeFormat("zh-CN", { timeZone: zone }).format(0);
    return true;
  } catch {
    return false;
  }
}

export type ValidationResult = { ok: true; settings: Settings } | { ok: false; message: string };

export function validateAdoption(form: Settings, salaryText: string, withSchedule: boolean): ValidationResult {
  const name = form.petName.trim();
  const length = [...name].length;
  if (length < 1 || length > 24 || CONTROL.test(name)) return { ok: false, message: NAME_TEXT };
  const salary = acceptedSalary(salaryText);
  if (salary === null) return { ok: false, message: SALARY_TEXT };
  if (withSchedule) {
    const times = [form.workStart, form.breakStart, form.breakEnd, form.workEnd];
    if (!times.every((time) => CLOCK.test(time))) return { ok: false, message: TIMES_TEXT };
    const [ws, bs, be, we] = times as [string, string, string, string];
    if (!(ws < bs && bs <= be && be < we)) return { ok: false, message: ORDER_TEXT };
    if (form.weekdays.length === 0) return { ok: false, message: WEEKDAY_TEXT };
    if (!isUsableZone(form.timezone)) return { ok: false, message: ZONE_TEXT };
  }
  return { ok: true, settings: { ...form, petName: name, salaryMinor: salary } };
}
