// The drawer "编辑日常作息": times, usual weekdays, zone, personal date exceptions and when the
// change takes effect, then the review card of a held preview and the drawer's error line.
import { useEffect, useRef, type Ref } from "react";
import type { Effective } from "../client/wire";
import { AppDrawer, AppSwitch } from "../controls";
import { formatDateTime } from "../format";
import { scopePatch, toggleWeekday, type PendingException, type TimeKey } from "./routine";
import type { PreferencesState } from "./usePreferences";
import "./RoutineDrawer.css";

export const weekdayNames = ["一", "二", "三", "四", "五", "六", "日"] as const;
export const zoneSuggestions = ["Asia/Shanghai", "Asia/Tokyo", "Europe/London", "America/New_York", "UTC"];

// The order the form shows the times in: the day's ends first, then the lunch break.
const timeFields: readonly [TimeKey, string][] = [
  ["workStart", "上班"],
  ["workEnd", "下班"],
  ["breakStart", "午休开始"],
  ["breakEnd", "午休结束"],
];

function TimeFields({
  values,
  onChange,
}: {
  values: Record<TimeKey, string>;
  onChange: (key: TimeKey, value: string) => void;
}) {
  return (
    <div className="form-two">
      {timeFields.map(([key, label]) => (
        <label key={key} className="field">
          {label}
          <input type="time" value={values[key]} onChange={(event) => onChange(key, event.target.value)} />
        </label>
      ))}
    </div>
  );
}

function ExceptionEditor({
  ref,
  pending,
  drawer,
}: {
  ref: Ref<HTMLDivElement>;
  pending: PendingException;
  drawer: PreferencesState["drawer"];
}) {
  return (
    <div ref={ref} className="exception-editor">
      <label className="field">
        日期
        <input
          type="date"
          value={pending.dateText}
          onChange={(event) => drawer.changeException({ dateText: event.target.value })}
        />
      </label>
      <div className="setting-row">
        <span>这一天工作</span>
        <AppSwitch
          label="这一天工作"
          checked={pending.working}
          onChange={(working) => drawer.changeException({ working })}
        />
      </div>
      {pending.working && (
        <div className="setting-row">
          <span>使用不同的工作时间</span>
          <AppSwitch
            label="使用不同的工作时间"
            checked={pending.differentTimes}
            onChange={(differentTimes) => drawer.changeException({ differentTimes })}
          />
        </div>
      )}
      {pending.working && pending.differentTimes && (
        <TimeFields values={pending} onChange={(key, value) => drawer.changeException({ [key]: value })} />
      )}
      <button type="button" className="button secondary" onClick={drawer.commitException}>
        加入本次修改
      </button>
      <button type="button" className="text-button" onClick={drawer.cancelException}>
        取消这条例外
      </button>
    </div>
  );
}

export function RoutineDrawer({
  drawer,
  busy,
  error,
}: {
  drawer: PreferencesState["drawer"];
  busy: boolean;
  error: string;
}) {
  const { form, baseline, preview, effective, pending } = drawer.draft;
  const dirty = Object.keys(scopePatch("routine", form, baseline)).length > 0 || pending !== null;
  const errorLine = useRef<HTMLParagraphElement>(null);
  const review = useRef<HTMLElement>(null);
  const editor = useRef<HTMLDivElement>(null);
  // The footer's answer (a refusal, the review card) and a newly opened exception editor lie below
  // the fields in a small window: bring them into view, or the press seems to do nothing.
  useEffect(() => {
    if (error !== "") errorLine.current?.scrollIntoView?.({ block: "nearest" });
  }, [error]);
  useEffect(() => {
    if (preview !== null) review.current?.scrollIntoView?.({ block: "nearest" });
  }, [preview]);
  const editing = pending !== null;
  useEffect(() => {
    if (editing) editor.current?.scrollIntoView?.({ block: "nearest" });
  }, [editing]);
  const footer = (
    <button
      type="button"
      className="button primary"
      disabled={busy}
      onClick={() => void (preview !== null ? drawer.apply() : drawer.preview())}
    >
      {busy ? "正在准备…" : preview !== null ? "确认保存" : "预览修改"}
    </button>
  );
  return (
    <AppDrawer
      open={drawer.open}
      title="编辑日常作息"
      dirty={dirty}
      busy={busy}
      onClose={drawer.close}
      footer={footer}
      className="routine-drawer"
    >
      <fieldset disabled={busy}>
        <TimeFields values={form} onChange={(key, value) => drawer.edit({ [key]: value })} />
        <p className="field-help">没有午休可将开始与结束设为相同。</p>
        <label className="field">通常工作日</label>
        <div className="weekday-row">
          {weekdayNames.map((label, index) => (
            <button
              key={label}
              type="button"
              className="weekday"
              aria-pressed={form.weekdays.includes(index + 1)}
              onClick={() => drawer.edit({ weekdays: toggleWeekday(form.weekdays, index + 1) })}
            >
              {label}
            </button>
          ))}
        </div>
        <label className="field">
          作息时区
          <input
            type="text"
            list="preference-timezones"
            value={form.timezone}
            onChange={(event) => drawer.edit({ timezone: event.target.value })}
          />
          <datalist id="preference-timezones">
            {zoneSuggestions.map((zone) => (
              <option key={zone} value={zone} />
            ))}
          </datalist>
        </label>
        <h3>个人日期例外</h3>
        {form.overrides.map((entry) => (
          <div key={entry.date} className="setting-row">
            <span>
              {entry.date} · {entry.working ? "工作" : "休息"}
            </span>
            <div className="button-row">
              <button type="button" className="text-button" onClick={() => drawer.editException(entry)}>
                修改
              </button>
              <button type="button" className="text-button" onClick={() => drawer.removeException(entry.date)}>
                移除
              </button>
            </div>
          </div>
        ))}
        <button type="button" className="text-button" onClick={drawer.addNewException}>
          ＋ 添加日期例外
        </button>
        {pending !== null && <ExceptionEditor ref={editor} pending={pending} drawer={drawer} />}
        <label className="field">
          生效时间
          <select value={effective} onChange={(event) => drawer.setEffective(event.target.value as Effective)}>
            <option value="now">从现在开始</option>
            <option value="nextMonth">下月开始</option>
          </select>
        </label>
      </fieldset>
      {preview !== null && (
        <section ref={review} className="review-card">
          <h3>确认这次修改</h3>
          <p>{preview.notice}</p>
          <p>生效时间：{formatDateTime(preview.effectiveAt)}</p>
        </section>
      )}
      {error !== "" && (
        <p ref={errorLine} className="error-text" role="alert">
          {error}
        </p>
      )}
    </AppDrawer>
  );
}
