// Adds or edits one of the user's own reminders: a title and either some minutes from now or a
// local date and time in the reminder's zone, with the due time previewed as the user types.
import { useLayoutEffect, useRef, useState } from "react";
import type { FormEvent } from "react";
import { AppDrawer } from "../controls";
import { useWallClock } from "../data/useWallClock";
import { errorText } from "../format";
import { buildManualReminderInput, formatZonedDateTime, localMinuteText } from "./time";
import type { ManualReminder, ManualReminderInput, ManualReminderMode } from "./types";
import "./ManualReminderDrawer.css";

export const MANUAL_REMINDER_FORM_ID = "manual-reminder-form";
const TITLE_LIMIT = 60;
const PRESETS = [15, 30, 60] as const;
const DEFAULT_LEAD_MS = 1_800_000;

export interface ManualReminderDrawerProps {
  open: boolean;
  /** The reminder to edit, or null to add one. */
  initial: ManualReminder | null;
  /** The settings' zone, used when adding. */
  timeZone: string;
  onClose: () => void;
  onSave: (input: ManualReminderInput, editing: ManualReminder | null) => Promise<unknown>;
  busy: boolean;
}

interface DrawerForm {
  editing: ManualReminder | null;
  title: string;
  mode: ManualReminderMode;
  minutes: string;
  local: string;
  zone: string;
}

function freshForm(initial: ManualReminder | null, timeZone: string, now: number): DrawerForm {
  const zone = initial ? initial.timeZone : timeZone;
  let local = "";
  try {
    local = localMinuteText(initial ? initial.dueAt : now + DEFAULT_LEAD_MS, zone);
  } catch {
    // An unknown zone is reported by the preview.
  }
  return {
    editing: initial,
    title: initial?.title ?? "",
    mode: initial ? "absolute" : "relative",
    minutes: "30",
    local,
    zone,
  };
}

/**
 * The stored due text of the reminder being edited, while the user has left its time as it was:
 * sent again unchanged, it keeps its seconds and offset even where the local time is ambiguous now.
 */
function dueToKeep(form: DrawerForm): string | null {
  const editing = form.editing;
  if (!editing || form.mode !== "absolute" || form.zone !== editing.timeZone) return null;
  try {
    return form.local === localMinuteText(editing.dueAt, editing.timeZone) ? editing.dueAt : null;
  } catch {
    return null;
  }
}

const keepTitle = (value: string) => Array.from(value).slice(0, TITLE_LIMIT).join("");

export function ManualReminderDrawer({ open, initial, timeZone, onClose, onSave, busy }: ManualReminderDrawerProps) {
  const [form, setForm] = useState<DrawerForm>(() => freshForm(initial, timeZone, Date.now()));
  const [dirty, setDirty] = useState(false);
  const [error, setError] = useState("");
  const [openedAt, setOpenedAt] = useState(() => Date.now());
  // The preview follows the clock while the drawer is open (not while its window is hidden).
  const clock = Math.max(openedAt, useWallClock(1000, open));
  const wasOpen = useRef(false);

  // Each opening starts afresh from the reminder given at that moment, before the first paint.
  useLayoutEffect(() => {
    if (open && !wasOpen.current) {
      const now = Date.now();
      setForm(freshForm(initial, timeZone, now));
      setDirty(false);
      setError("");
      setOpenedAt(now);
    }
    wasOpen.current = open;
  }, [open, initial, timeZone]);

  const change = (patch: Partial<DrawerForm>) => {
    setForm((current) => ({ ...current, ...patch }));
    setDirty(true);
    setError("");
  };

  let previewText = "";
  let previewError = "";
  try {
    const built = buildManualReminderInput(
      {
        title: form.title.trim() === "" ? "提醒" : form.title,
        mode: form.mode,
        minutes: form.minutes,
        local: form.local,
        timeZone: form.zone,
      },
      clock,
      dueToKeep(form),
    );
    previewText = formatZonedDateTime(built.preview, form.zone);
  } catch (reason) {
    previewError = errorText(reason);
  }

  const submit = (event: FormEvent<HTMLFormElement>) => {
    event.preventDefault();
    if (busy) return;
    let input: ManualReminderInput;
    try {
      input = buildManualReminderInput(
        { title: form.title, mode: form.mode, minutes: form.minutes, local: form.local, timeZone: form.zone },
        Date.now(),
        dueToKeep(form),
      ).input;
    } catch (reason) {
      setError(errorText(reason));
      return;
    }
    onSave(input, form.editing).then(
      () => {
        setDirty(false);
        onClose();
      },
      (reason: unknown) => setError(errorText(reason)),
    );
  };

  const editing = form.editing !== null;
  const titleLength = Array.from(form.title).length;
  const canSubmit = !busy && form.title.trim() !== "" && previewError === "";

  return (
    <AppDrawer
      open={open}
      title={editing ? "编辑提醒" : "添加提醒"}
      className="manual-reminder-drawer"
      dirty={dirty}
      busy={busy}
      onClose={onClose}
      footer={
        <button type="submit" form={MANUAL_REMINDER_FORM_ID} className="button primary" disabled={!canSubmit}>
          {busy ? "保存中…" : editing ? "保存修改" : "添加提醒"}
        </button>
      }
    >
      <form id={MANUAL_REMINDER_FORM_ID} className="manual-reminder-form" noValidate onSubmit={submit}>
        <fieldset disabled={busy}>
          <label className="field">
            <span className="manual-field-label">
              提醒内容 <small>{titleLength}/60</small>
            </span>
            <input
              type="text"
              required
              autoComplete="off"
              placeholder="例如：参加项目例会"
              value={form.title}
              onChange={(event) => change({ title: keepTitle(event.target.value) })}
            />
          </label>
          <div className="time-mode" role="group" aria-label="提醒时间方式">
            <button type="button" aria-pressed={form.mode === "relative"} onClick={() => change({ mode: "relative" })}>
              多久后
            </button>
            <button type="button" aria-pressed={form.mode === "absolute"} onClick={() => change({ mode: "absolute" })}>
              指定时间
            </button>
          </div>
          {form.mode === "relative" ? (
            <>
              <div className="minute-presets">
                {PRESETS.map((minutes) => (
                  <button
                    key={minutes}
                    type="button"
                    aria-pressed={form.minutes === String(minutes)}
                    onClick={() => change({ minutes: String(minutes) })}
                  >
                    {minutes}分钟
                  </button>
                ))}
              </div>
              <label className="field">
                自定义时长
                <span className="minutes-input">
                  <input
                    type="number"
                    min={1}
                    max={10080}
                    step={1}
                    aria-label="自定义时长（分钟）"
                    value={form.minutes}
                    onChange={(event) => change({ minutes: event.target.value })}
                  />
                  <span aria-hidden="true">分钟</span>
                </span>
              </label>
            </>
          ) : (
            <label className="field">
              日期与时间
              <input
                type="datetime-local"
                value={form.local}
                onChange={(event) => change({ local: event.target.value })}
              />
            </label>
          )}
          <div className="trigger-preview">
            <span>预计提醒时间</span>
            <strong>{previewError === "" ? previewText : previewError}</strong>
            <small>
              {form.zone}
              {form.mode === "relative" ? " · 保存后开始计时" : ""}
            </small>
          </div>
          {error !== "" && (
            <p className="error-text" role="alert">
              {error}
            </p>
          )}
        </fieldset>
      </form>
    </AppDrawer>
  );
}
