// The care rules of the daily page: the summary drawer with one row per template, and the editor
// of one template's rule over a working copy of the schedule, which is saved as a patch against
// the schedule the editor opened with (so the back end can tell a stale change).
import { useState, type FormEvent } from "react";
import type { TaskSchedule, TaskTemplate } from "../client/wire";
import { TaskIllustration } from "../care/TaskIllustration";
import { AppDrawer, AppSwitch } from "../controls";
import { cadenceText, RULE_FORM_TEXT, titleOf, validRuleSchedule } from "./careTasks";

export const RULE_FORM_ID = "health-rule-form";

const copySchedule = (schedule: TaskSchedule): TaskSchedule => ({
  ...schedule,
  templates: schedule.templates.map((template) => ({ ...template })),
});

export interface RuleEditor {
  templateId: string;
  working: TaskSchedule | null;
  /** The JSON text of the working copy when the editor opened. */
  baseline: string;
  dirty: boolean;
  open: (templateId: string, schedule: TaskSchedule) => void;
  change: (change: Partial<TaskTemplate>) => void;
}

/** The state of the rule editor: which template it edits and the working copy of the schedule. */
export function useRuleEditor(): RuleEditor {
  const [templateId, setTemplateId] = useState("water");
  const [working, setWorking] = useState<TaskSchedule | null>(null);
  const [baseline, setBaseline] = useState("");
  return {
    templateId,
    working,
    baseline,
    dirty: working !== null && JSON.stringify(working) !== baseline,
    open: (id, schedule) => {
      const copy = copySchedule(schedule);
      setWorking(copy);
      setBaseline(JSON.stringify(copy));
      setTemplateId(id);
    },
    change: (change) =>
      setWorking((copy) =>
        copy
          ? {
              ...copy,
              templates: copy.templates.map((item) => (item.id === templateId ? { ...item, ...change } : item)),
            }
          : copy,
      ),
  };
}

export { copySchedule };

export interface RuleSummaryDrawerProps {
  open: boolean;
  schedule: TaskSchedule | null;
  busy: boolean;
  onEdit: (templateId: string) => void;
  onClose: () => void;
}

export function RuleSummaryDrawer({ open, schedule, busy, onEdit, onClose }: RuleSummaryDrawerProps) {
  return (
    <AppDrawer open={open} title="健康关怀规则" busy={busy} onClose={onClose}>
      <p className="daily-drawer-copy">三件小事，各自按合适的节奏来。</p>
      {schedule?.templates.map((template) => (
        <div key={template.id} className="rule-summary-row">
          <span className={`task-art-box ${template.id}`}>
            <TaskIllustration templateId={template.id} />
          </span>
          <span className="rule-summary-text">
            <strong>{titleOf(template.id)}</strong>
            <small>
              {template.enabled ? "已开启" : "已关闭"} · {cadenceText(template)}
            </small>
          </span>
          <button type="button" className="text-button" disabled={busy} onClick={() => onEdit(template.id)}>
            编辑
          </button>
        </div>
      ))}
    </AppDrawer>
  );
}

export interface RuleEditorDrawerProps {
  open: boolean;
  editor: RuleEditor;
  busy: boolean;
  pageError: string;
  /** Any edit clears the page's message and toast. */
  onEdited: () => void;
  /** The form's own check failed (shown as the page error) or passed (the template to save). */
  onInvalid: (text: string) => void;
  onSave: (template: TaskTemplate, expected: TaskSchedule) => void;
  onClose: () => void;
}

export function RuleEditorDrawer({
  open,
  editor,
  busy,
  pageError,
  onEdited,
  onInvalid,
  onSave,
  onClose,
}: RuleEditorDrawerProps) {
  const entry = editor.working?.templates.find((item) => item.id === editor.templateId) ?? null;
  const title = entry ? titleOf(entry.id) : "";
  const change = (patch: Partial<TaskTemplate>) => {
    editor.change(patch);
    onEdited();
  };
  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (!editor.working || busy) return;
    if (!validRuleSchedule(editor.working)) {
      onInvalid(RULE_FORM_TEXT);
      return;
    }
    if (entry) onSave({ ...entry }, JSON.parse(editor.baseline) as TaskSchedule);
  };
  return (
    <AppDrawer
      open={open}
      title={`${title || "健康关怀"} · 规则`}
      busy={busy}
      dirty={editor.dirty}
      onClose={onClose}
      footer={
        <button type="submit" form={RULE_FORM_ID} className="button primary" disabled={busy || !editor.dirty}>
          {busy ? "保存中…" : "保存规则"}
        </button>
      }
    >
      {entry && (
        <form id={RULE_FORM_ID} className="health-rule-form" onSubmit={submit} noValidate>
          <fieldset disabled={busy}>
            <div className="rule-identity">
              <span className={`task-art-box ${entry.id}`}>
                <TaskIllustration templateId={entry.id} />
              </span>
              <strong>{title}</strong>
            </div>
            <div className="setting-row">
              <span>启用这项陪伴</span>
              <AppSwitch checked={entry.enabled} label={`启用${title}`} onChange={(enabled) => change({ enabled })} />
            </div>
            {entry.id === "lunch" ? (
              <label className="field">
                午餐提醒时间
                <input
                  type="time"
                  required
                  value={entry.time}
                  onChange={(event) => change({ time: event.target.value })}
                />
              </label>
            ) : (
              <label className="field">
                每隔多少工作分钟提醒
                <input
                  type="number"
                  required
                  min={15}
                  max={240}
                  step={1}
                  value={entry.intervalMinutes ?? ""}
                  onChange={(event) =>
                    change({ intervalMinutes: event.target.value === "" ? null : Number(event.target.value) })
                  }
                />
                <small>15—240分钟，午休不计入间隔。</small>
              </label>
            )}
            <p className="field-help">保存后更新后续提醒，进行中的事项保留。</p>
            {pageError !== "" && (
              <p className="error-text" role="alert">
                {pageError}
              </p>
            )}
          </fieldset>
        </form>
      )}
    </AppDrawer>
  );
}
