// The salary change form in the dashboard's drawer: preview first, then apply with the preview's
// revision, and only while the privacy protection stays unlocked in one epoch. The fields open from
// a fresh snapshot, never from the dashboard's possibly masked one.
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import type { FormEvent } from "react";
import type { Effective, SettingsChangePreview, Snapshot } from "../client/wire";
import { ActionToast, refocusIfLost, useActionFeedback } from "../controls";
import { acceptedSalary, formatDateTime, formatMoney, formatMoneyInput } from "../format";
import { usePrivacy } from "../privacy/PrivacyProvider";
import { useSalaryChange, type Basis, type SalaryPatch } from "./useSalaryChange";

export const SALARY_FORM_ID = "salary-settings-form";
export const SALARY_AMOUNT_TEXT = "请输入大于 0 且不超过 1000 万元的月薪，最多两位小数。";
export const SALARY_SAVED_TEXT = "薪资设置已保存";

/** What the drawer's footer button does now, or null when it is not shown. */
export function salaryActionLabel(editing: boolean, hasPreview: boolean): string | null {
  if (!editing) return null;
  return hasPreview ? "确认薪资变更" : "预览薪资变更";
}

/** The patch for a salary text and basis, or null when the amount rule refuses the text. */
export function salaryPatch(text: string, basis: Basis): SalaryPatch | null {
  const salaryMinor = acceptedSalary(text);
  return salaryMinor === null ? null : { salaryMinor, salaryBasis: basis };
}

const basisLabel = (basis: unknown) => (basis === "net" ? "税后到手" : "税前月薪");

// The control that takes the focus once a step of the form has ended, if the one that held it went
// away or was disabled on the way: the fields after "修改月薪", the footer's button after a preview,
// "修改月薪" again after the change was saved.
type Landing = "fields" | "submit" | "edit";

export interface SalarySettingsFormProps {
  snapshot: Snapshot;
  onUpdate: (snapshot: Snapshot) => void;
  onDirtyChange: (dirty: boolean) => void;
  onBusyChange: (busy: boolean) => void;
  onActionChange: (label: string | null) => void;
}

export function SalarySettingsForm({
  snapshot,
  onUpdate,
  onDirtyChange,
  onBusyChange,
  onActionChange,
}: SalarySettingsFormProps) {
  const { status, requestUnlock } = usePrivacy();
  const [editing, setEditing] = useState(false);
  const [text, setText] = useState("");
  const [basis, setBasis] = useState<Basis>("gross");
  const [effective, setEffective] = useState<Effective>("nextMonth");
  const [preview, setPreview] = useState<SettingsChangePreview | null>(null);
  const [baseline, setBaseline] = useState<[string, Basis, Effective] | null>(null);
  const change = useSalaryChange(onBusyChange);
  const { busy, error, setError, reset } = change;
  const formRef = useRef<HTMLFormElement>(null);
  const amountInput = useRef<HTMLInputElement>(null);
  const editButton = useRef<HTMLButtonElement>(null);
  const landing = useRef<Landing | null>(null);
  const toast = useActionFeedback(error);
  const clearToast = toast.clear;

  // A lock, an unlock or a new epoch discards the draft at once, as the locked text warns.
  const lastPrivacy = useRef({ epoch: status.epoch, unlocked: status.unlocked });
  useEffect(() => {
    const last = lastPrivacy.current;
    if (last.epoch === status.epoch && last.unlocked === status.unlocked) return;
    lastPrivacy.current = { epoch: status.epoch, unlocked: status.unlocked };
    reset();
    setText("");
    setPreview(null);
    setEditing(false);
    clearToast();
    landing.current = null;
  }, [status.epoch, status.unlocked, reset, clearToast]);

  useLayoutEffect(() => {
    const wanted = landing.current;
    if (busy || wanted === null) return;
    landing.current = null;
    // The footer's button belongs to the form through its form attribute.
    const submitButton = Array.from(formRef.current?.elements ?? []).find(
      (element): element is HTMLButtonElement => element instanceof HTMLButtonElement && element.type === "submit",
    );
    const targets = { fields: amountInput.current, submit: submitButton, edit: editButton.current };
    refocusIfLost(targets[wanted] ?? editButton.current ?? submitButton);
  }, [busy, editing]);

  const dirty =
    editing && baseline !== null && (text !== baseline[0] || basis !== baseline[1] || effective !== baseline[2]);
  const action = salaryActionLabel(editing, preview !== null);
  useEffect(() => {
    onDirtyChange(dirty);
  }, [dirty, onDirtyChange]);
  useEffect(() => {
    onBusyChange(busy);
  }, [busy, onBusyChange]);
  useEffect(() => {
    onActionChange(action);
  }, [action, onActionChange]);

  const openFields = async () => {
    if (!status.unlocked) {
      requestUnlock();
      return;
    }
    await change.readCurrent({
      start: () => {
        landing.current = "fields";
        toast.clear();
      },
      done: (fresh) => {
        const freshText = formatMoneyInput(fresh.salaryMinor);
        const freshBasis: Basis = fresh.salaryBasis === "net" ? "net" : "gross";
        setText(freshText);
        setBasis(freshBasis);
        setBaseline([freshText, freshBasis, effective]);
        setEditing(true);
      },
    });
  };

  const runPreview = async () => {
    const patch = salaryPatch(text, basis);
    if (!patch) {
      setError(SALARY_AMOUNT_TEXT);
      return;
    }
    await change.preview(patch, effective, {
      start: () => (landing.current = "submit"),
      done: setPreview,
    });
  };

  const runApply = async (shown: SettingsChangePreview) => {
    const patch = salaryPatch(text, basis);
    if (!patch) {
      setError(SALARY_AMOUNT_TEXT);
      return;
    }
    await change.apply(patch, effective, shown.expectedRevision, {
      start: () => (landing.current = "edit"),
      done: (next) => {
        onUpdate(next);
        setText("");
        setPreview(null);
        setEditing(false);
        toast.show(SALARY_SAVED_TEXT);
      },
    });
  };

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (!status.unlocked || change.running() || !editing) return;
    if (preview === null) void runPreview();
    else void runApply(preview);
  };

  // Any edit asks for a new preview (and a new request id with it).
  const edited = () => {
    setPreview(null);
    change.forget();
    setError("");
  };

  return (
    <form ref={formRef} id={SALARY_FORM_ID} className="salary-settings-card" noValidate onSubmit={submit}>
      <p className="privacy-current-salary">
        当前月薪 <strong>{formatMoney(snapshot.settings.salaryMinor, !status.unlocked)}</strong> 元 ·{" "}
        {basisLabel(snapshot.settings.salaryBasis)}
      </p>
      {!status.unlocked ? (
        <div className="privacy-locked-field">
          <p>输入隐私密码后查看和编辑月薪。解锁到期时，未保存的薪资草稿会立即清空。</p>
          <button type="button" className="button secondary" onClick={requestUnlock}>
            解锁薪资设置
          </button>
        </div>
      ) : !editing ? (
        <button
          ref={editButton}
          type="button"
          className="button secondary"
          disabled={busy}
          onClick={() => void openFields()}
        >
          {busy ? "正在读取…" : "修改月薪"}
        </button>
      ) : (
        <fieldset disabled={busy} className="salary-fields">
          <div className="form-two">
            <label className="field">
              月薪（元）
              <input
                ref={amountInput}
                type="text"
                inputMode="decimal"
                autoComplete="off"
                value={text}
                onChange={(event) => {
                  setText(event.target.value);
                  edited();
                }}
              />
            </label>
            <label className="field">
              月薪口径
              <select
                value={basis}
                onChange={(event) => {
                  setBasis(event.target.value === "net" ? "net" : "gross");
                  edited();
                }}
              >
                <option value="gross">税前月薪</option>
                <option value="net">税后到手</option>
              </select>
            </label>
          </div>
          <label className="field">
            生效时间
            <select
              value={effective}
              onChange={(event) => {
                setEffective(event.target.value === "now" ? "now" : "nextMonth");
                edited();
              }}
            >
              <option value="nextMonth">下月开始</option>
              <option value="now">从现在开始</option>
            </select>
          </label>
          <p className="field-help">
            只修改薪资，不覆盖姓名、作息和其他偏好。
            {snapshot.pendingSettings != null &&
              (effective === "now"
                ? "从现在开始使用新工资，并替换预约中的工资金额和口径；预约的排班与生效时间保留。"
                : "替换下月预约中的工资金额和口径，预约的排班与其他偏好保留；生效时间按当前设置的时区重新预约到下月月初。")}
          </p>
        </fieldset>
      )}
      {status.unlocked && preview !== null && (
        <section className="review-card">
          <h3>看一眼新的薪资估算</h3>
          <p>{preview.notice}</p>
          <p>
            预估时薪 {formatMoney(preview.current.hourlyMinor)} → {formatMoney(preview.proposed.hourlyMinor)}
          </p>
          <p>生效时间：{formatDateTime(preview.effectiveAt)}</p>
        </section>
      )}
      {error !== "" && (
        <p className="error-text" role="alert">
          {error}
        </p>
      )}
      <ActionToast feedback={toast.feedback} onDismiss={toast.clear} />
    </form>
  );
}
