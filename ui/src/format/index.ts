export {
  acceptedSalary,
  formatMoney,
  formatMoneyInput,
  MAX_SALARY_MINOR,
  moneyToBigInt,
  parseMoneyInput,
} from "./money";
export { dayShape, formatCountdown, formatDateTime, formatDuration, formatPercent, parseClockTime } from "./time";
export type { DayShape } from "./time";
export { errorText, isValidViewPassword, newRequestId } from "./text";
