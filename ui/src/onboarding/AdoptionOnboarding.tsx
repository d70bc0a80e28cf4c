// The first launch: protect the income figures, then name the pet, enter the salary and the usual
// day, and adopt in one call. Nothing is written before that call; the steps edit a copy of the
// default settings.
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import type { FormEvent } from "react";
import { focusWhenFree } from "../controls";
import type { Settings, Snapshot } from "../client/wire";
import { dayShape, formatDuration, formatMoney } from "../format";
import { defaultEquipment, PetArt } from "../pet";
import { usePrivacy } from "../privacy/PrivacyProvider";
import { useAdoption } from "./useAdoption";
import { validateAdoption } from "./validation";
import "./AdoptionOnboarding.css";

const steps = [
  { label: "认识彼此", heading: "把平常的一天，过得可爱一点。" },
  { label: "找到节奏", heading: "工作认真一点，休息也一样。" },
  { label: "开始陪伴", heading: "小小的陪伴，准备就绪。" },
] as const;

const weekdayLabels = ["一", "二", "三", "四", "五", "六", "日"];
export const offeredZones = [
  "Asia/Shanghai",
  "Asia/Hong_Kong",
  "Asia/Tokyo",
  "Europe/London",
  "America/New_York",
  "UTC",
];
const zoneLabel = (zone: string) => (zone === "Asia/Shanghai" ? "中国标准时间" : zone);
const timeFields = [
  ["workStart", "开始工作"],
  ["breakStart", "开始午休"],
  ["breakEnd", "结束午休"],
  ["workEnd", "结束工作"],
] as const;

export function weekdayText(days: readonly number[]): string {
  const list = [...days].sort((a, b) => a - b);
  return list.map((day) => `周${weekdayLabels[day - 1] ?? day}`).join("、");
}

function initialForm(snapshot: Snapshot): Settings {
  const settings = snapshot.settings;
  return {
    ...settings,
    salaryMinor: "",
    weekdays: [...settings.weekdays],
    overrides: [...settings.overrides],
  };
}

function Padlock() {
  return (
    <svg
      className="ob-privacy-icon"
      viewBox="0 0 24 24"
      aria-hidden="true"
      fill="none"
      stroke="currentColor"
      strokeWidth="1.6"
      strokeLinecap="round"
      strokeLinejoin="round"
    >
      <rect x="5" y="10.5" width="14" height="10" rx="3" />
      <path d="M8.5 10.5V8a3.5 3.5 0 0 1 7 0v2.5" />
      <path d="M12 14.5v2.5" />
    </svg>
  );
}

const petArt = <PetArt characterId="tolv" equipment={defaultEquipment} />;

export interface AdoptionOnboardingProps {
  snapshot: Snapshot;
  onUpdate: (snapshot: Snapshot) => void;
}

export function AdoptionOnboarding({ snapshot, onUpdate }: AdoptionOnboardingProps) {
  const privacy = usePrivacy();
  const { status, ready, recoveryPending, requestUnlock } = privacy;
  const [form, setForm] = useState<Settings>(() => initialForm(snapshot));
  const [salaryText, setSalaryText] = useState("");
  const [step, setStep] = useState(1);
  const [error, setError] = useState("");
  const [errorKey, setErrorKey] = useState(0);
  const adoption = useAdoption(onUpdate);
  const { busy, forget } = adoption;
  const heading = useRef<HTMLHeadingElement>(null);
  const errorBox = useRef<HTMLDivElement>(null);

  const gateOpen = ready && status.configured && status.unlocked && !recoveryPending;

  // A lock, an unlock or a password change forgets the salary and starts over at step 1.
  const lastPrivacy = useRef({ epoch: status.epoch, unlocked: status.unlocked });
  useEffect(() => {
    const last = lastPrivacy.current;
    if (last.epoch === status.epoch && last.unlocked === status.unlocked) return;
    lastPrivacy.current = { epoch: status.epoch, unlocked: status.unlocked };
    setSalaryText("");
    setForm((current) => ({ ...current, salaryMinor: "" }));
    forget();
    setStep(1);
    setError("");
  }, [status.epoch, status.unlocked, forget]);

  // The gate opens when the view-password dialog finishes, while that dialog still holds the page
  // inert: the heading then takes the focus as soon as the dialog has closed.
  useLayoutEffect(() => (heading.current ? focusWhenFree(heading.current) : undefined), [step, gateOpen]);
  useLayoutEffect(() => {
    if (error !== "") errorBox.current?.focus({ preventScroll: true });
  }, [error, errorKey]);

  const showError = (message: string) => {
    setError(message);
    setErrorKey((key) => key + 1);
  };
  const edit = (patch: Partial<Settings>) => {
    setForm((current) => ({ ...current, ...patch }));
    setError("");
  };

  const submit = async (event?: FormEvent) => {
    event?.preventDefault();
    if (adoption.running() || snapshot.adopted) return;
    if (!gateOpen) {
      requestUnlock();
      return;
    }
    const result = validateAdoption(form, salaryText, step >= 2);
    if (!result.ok) {
      showError(result.message);
      return;
    }
    setForm(result.settings);
    setError("");
    if (step < 3) {
      setStep(step + 1);
      return;
    }
    await adoption.adopt(result.settings, showError);
  };

  const back = () => {
    if (adoption.running()) return;
    setError("");
    setStep((current) => Math.max(1, current - 1));
  };

  const companionName = form.petName.trim() || "小伙伴";
  const shape = dayShape(form);
  const weekdays = form.weekdays;
  const zone = form.timezone;
  const zones = offeredZones.includes(zone) || zone === "" ? offeredZones : [...offeredZones, zone];
  const basis = form.salaryBasis === "net" ? "net" : "gross";

  const toggleDay = (day: number, on: boolean) => {
    const next = on ? [...new Set([...weekdays, day])].sort((a, b) => a - b) : weekdays.filter((d) => d !== day);
    edit({ weekdays: next });
  };

  const gateHeading = status.configured ? "解锁后继续设置" : "先保护你的收入信息";
  const gateText = recoveryPending
    ? "保存恢复码后即可继续。"
    : status.configured
      ? "输入收入查看密码，继续填写信息。"
      : "设置 4–10 位数字或字母密码，用于查看和修改薪资。";
  const gateButton = !ready ? "正在准备…" : status.configured ? "解锁继续" : "设置密码";

  return (
    <div className="ob-page" aria-label="首次领养设置">
      <section className="ob-layout" aria-labelledby="ob-step-title">
        <ol className="ob-steps" aria-label="领养设置进度">
          {steps.map((entry, index) => {
            const number = index + 1;
            const state = number === step ? "ob-current" : number < step ? "ob-complete" : undefined;
            return (
              <li key={entry.label} className={state} aria-current={number === step ? "step" : undefined}>
                <span className="ob-step-number" aria-hidden="true">
                  {number < step ? "✓" : number}
                </span>
                <span>{entry.label}</span>
              </li>
            );
          })}
        </ol>

        <header className="ob-scene">
          <div className="ob-scene-copy">
            <p className="ob-eyebrow">一张桌子，多一点陪伴</p>
            <h1 id="ob-step-title" ref={heading} tabIndex={-1}>
              {steps[step - 1]?.heading}
            </h1>
          </div>
          <div className="ob-scene-art" aria-hidden="true">
            <span className="ob-spark ob-spark-one">✦</span>
            <span className="ob-spark ob-spark-two">✧</span>
            <span className="ob-books">
              <span />
              <span />
            </span>
            <span className="ob-scene-pet">{petArt}</span>
            <span className="ob-cup" />
            <span className="ob-plant" />
            <span className="ob-table-line" />
          </div>
        </header>

        <div className="ob-workspace">
          <aside className="ob-companion-scene" aria-label="桌边伙伴插画">
            <div className="ob-companion-picture" aria-hidden="true">
              <span className="ob-companion-window" />
              <span className="ob-companion-star ob-companion-star-one">✦</span>
              <span className="ob-companion-star ob-companion-star-two">✧</span>
              <span className="ob-companion-orbit" />
              <span className="ob-companion-pet">{petArt}</span>
              <span className="ob-companion-ground" />
            </div>
            <p className="ob-companion-caption">
              <span>你的桌边伙伴</span>
              <strong title={companionName}>{companionName}</strong>
              <span>{step === 3 ? "准备好，一起开始吧。" : "工作有我，休息也有我。"}</span>
            </p>
          </aside>

          {!gateOpen ? (
            <div className="ob-gate">
              <section className="privacy-setup-card">
                <Padlock />
                <h2>{gateHeading}</h2>
                <p>{gateText}</p>
                <button
                  type="button"
                  className="ob-primary"
                  disabled={!ready || recoveryPending}
                  onClick={requestUnlock}
                >
                  {gateButton}
                </button>
              </section>
            </div>
          ) : (
            <form className="ob-form" noValidate aria-busy={busy} onSubmit={submit}>
              <fieldset className="ob-fields" disabled={busy}>
                {step === 1 && (
                  <div className="ob-two-cards">
                    <section className="ob-card ob-identity-card" aria-labelledby="ob-name-title">
                      <h2 className="ob-card-title" id="ob-name-title">
                        <span aria-hidden="true">✧</span> 你的桌边伙伴
                      </h2>
                      <label className="ob-field">
                        宠物名
                        <input
                          id="ob-pet-name"
                          type="text"
                          maxLength={48}
                          autoComplete="off"
                          value={form.petName}
                          onChange={(event) => edit({ petName: event.target.value })}
                        />
                      </label>
                    </section>
                    <section className="ob-card ob-income-card" aria-labelledby="ob-income-title">
                      <h2 className="ob-card-title" id="ob-income-title">
                        <span aria-hidden="true">¥</span> 工作收入预估
                      </h2>
                      <div className="ob-field">
                        <label htmlFor="ob-salary">固定月薪</label>
                        <span className="ob-input-unit">
                          <input
                            id="ob-salary"
                            type="text"
                            inputMode="decimal"
                            autoComplete="off"
                            placeholder="例如 12000"
                            aria-describedby="ob-salary-help"
                            value={salaryText}
                            onChange={(event) => {
                              setSalaryText(event.target.value);
                              setError("");
                            }}
                          />
                          <span>元 / 月</span>
                        </span>
                      </div>
                      <fieldset className="ob-salary-basis">
                        <legend>月薪口径</legend>
                        {(["gross", "net"] as const).map((value) => (
                          <label key={value} className={basis === value ? "ob-selected" : undefined}>
                            <input
                              type="radio"
                              name="ob-salary-basis"
                              value={value}
                              checked={basis === value}
                              onChange={() => edit({ salaryBasis: value })}
                            />
                            {value === "gross" ? "税前月薪" : "税后到手"}
                          </label>
                        ))}
                      </fieldset>
                      <p className="ob-help" id="ob-salary-help">
                        按当月排班估算，装扮币由健康关怀获取。
                      </p>
                    </section>
                  </div>
                )}

                {step === 2 && (
                  <section className="ob-card ob-schedule-card" aria-labelledby="ob-schedule-title">
                    <div className="ob-schedule-heading">
                      <h2 className="ob-card-title" id="ob-schedule-title">
                        <span aria-hidden="true">◷</span> 日常作息
                      </h2>
                      <label className="ob-zone">
                        作息时区
                        <select
                          id="ob-timezone"
                          value={zone}
                          onChange={(event) => edit({ timezone: event.target.value })}
                        >
                          {zones.map((option) => (
                            <option key={option} value={option}>
                              {zoneLabel(option)}
                            </option>
                          ))}
                        </select>
                      </label>
                    </div>
                    <div className="ob-time-grid">
                      {timeFields.map(([key, label]) => (
                        <label key={key} className="ob-field">
                          {label}
                          <input
                            id={`ob-${key}`}
                            type="time"
                            value={form[key]}
                            onChange={(event) => edit({ [key]: event.target.value })}
                          />
                        </label>
                      ))}
                    </div>
                    <div className="ob-time-preview" aria-label="每日作息预览">
                      {shape ? (
                        <>
                          <div className="ob-time-track" aria-hidden="true">
                            <span style={{ width: `${shape.morningPercent}%` }} />
                            {shape.breakMinutes > 0 && (
                              <span className="ob-break-track" style={{ width: `${shape.breakPercent}%` }} />
                            )}
                            <span style={{ width: `${shape.afternoonPercent}%` }} />
                          </div>
                          <p className="ob-time-caption">
                            工作 {formatDuration(shape.workMinutes * 60)}
                            <span className="ob-rest-dot" aria-hidden="true">
                              ·
                            </span>
                            {shape.breakMinutes > 0 ? `午休 ${formatDuration(shape.breakMinutes * 60)}` : "不设午休"}
                          </p>
                        </>
                      ) : (
                        <p className="ob-help">请按上班、午休、下班的顺序设置时间。</p>
                      )}
                    </div>
                    <div className="ob-weekday-row">
                      <fieldset className="ob-weekday-field">
                        <legend>通常工作日</legend>
                        <div className="ob-weekdays">
                          {weekdayLabels.map((label, index) => {
                            const day = index + 1;
                            const on = weekdays.includes(day);
                            return (
                              <label key={day} className={on ? "ob-selected" : undefined}>
                                <input
                                  type="checkbox"
                                  checked={on}
                                  onChange={(event) => toggleDay(day, event.target.checked)}
                                />
                                周{label}
                              </label>
                            );
                          })}
                        </div>
                      </fieldset>
                      <p className="ob-help">无午休时，将开始与结束设为相同。</p>
                    </div>
                  </section>
                )}

                {step === 3 && (
                  <div className="ob-two-cards ob-confirm-cards">
                    <section className="ob-card" aria-labelledby="ob-summary-title">
                      <h2 className="ob-card-title" id="ob-summary-title">
                        我们的日常
                      </h2>
                      <dl className="ob-review">
                        <div>
                          <dt>工作时间</dt>
                          <dd>
                            {form.workStart} — {form.workEnd}
                            <small> · {shape ? formatDuration(shape.workMinutes * 60) : "—"}</small>
                          </dd>
                        </div>
                        <div>
                          <dt>午休时间</dt>
                          <dd>
                            {form.breakStart === form.breakEnd ? "不设午休" : `${form.breakStart} — ${form.breakEnd}`}
                          </dd>
                        </div>
                        <div>
                          <dt>通常工作日</dt>
                          <dd>{weekdayText(form.weekdays)}</dd>
                        </div>
                        <div>
                          <dt>{basis === "gross" ? "税前月薪" : "税后到手"}</dt>
                          <dd>
                            {formatMoney(form.salaryMinor, !status.unlocked)}
                            <small> 元 / 月</small>
                          </dd>
                        </div>
                        <div>
                          <dt>作息时区</dt>
                          <dd>{zoneLabel(zone)}</dd>
                        </div>
                      </dl>
                    </section>
                  </div>
                )}
              </fieldset>

              {error !== "" && (
                <div className="ob-error" role="alert" tabIndex={-1} ref={errorBox}>
                  {error}
                </div>
              )}

              <footer className="ob-actions">
                <p className="ob-footer-note">
                  {step === 2
                    ? "内置 2026 年节假日与调休，个人例外可在日常作息中追加。"
                    : "设置保存在本机，之后可以随时修改。"}
                </p>
                <div className="ob-action-buttons">
                  {step > 1 && (
                    <button type="button" className="ob-back" disabled={busy} onClick={back}>
                      上一步
                    </button>
                  )}
                  <button type="submit" className="ob-primary" disabled={busy || snapshot.adopted}>
                    {busy ? "正在保存…" : step === 3 ? "开始陪伴" : "下一步"}
                    {!busy && <span aria-hidden="true"> →</span>}
                  </button>
                </div>
              </footer>
            </form>
          )}
        </div>
      </section>
    </div>
  );
}
