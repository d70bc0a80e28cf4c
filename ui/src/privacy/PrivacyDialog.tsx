// The view-password dialog and its password field. The provider owns every value; this file only
// draws them and reports what the user does.
import { useEffect, useId, useLayoutEffect, useRef } from "react";
import type { FormEvent } from "react";
import { useTabCycle } from "../controls";
import type { DialogInputs, MarkedField, PrivacyMode, ShowFlags } from "./PrivacyProvider";
import "./PrivacyDialog.css";

function EyeIcon({ crossed }: { crossed: boolean }) {
  return (
    <svg
      viewBox="0 0 24 24"
      width="20"
      height="20"
      aria-hidden="true"
      fill="none"
      stroke="currentColor"
      strokeWidth="1.7"
      strokeLinecap="round"
      strokeLinejoin="round"
    >
      <path d="M2.5 12S6 5.5 12 5.5 21.5 12 21.5 12 18 18.5 12 18.5 2.5 12 2.5 12Z" />
      <circle cx="12" cy="12" r="2.8" />
      {crossed && <path d="M4 20 20 4" />}
    </svg>
  );
}

export function EyeToggleIcon({ crossed }: { crossed: boolean }) {
  return <EyeIcon crossed={crossed} />;
}

export interface PrivacyPasswordFieldProps {
  label: string;
  value: string;
  onChange: (value: string) => void;
  visible: boolean;
  onToggle: () => void;
  disabled: boolean;
  newPassword?: boolean;
  invalid?: boolean;
}

export function PrivacyPasswordField({
  label,
  value,
  onChange,
  visible,
  onToggle,
  disabled,
  newPassword = false,
  invalid = false,
}: PrivacyPasswordFieldProps) {
  const id = useId();
  const describedBy = invalid ? "privacy-form-error" : newPassword ? "privacy-password-rule" : undefined;
  return (
    <div className="field privacy-password-field">
      <label htmlFor={id}>{label}</label>
      <div className="privacy-input-wrap">
        <input
          id={id}
          type={visible ? "text" : "password"}
          autoComplete={newPassword ? "new-password" : "current-password"}
          autoCapitalize="off"
          spellCheck={false}
          required
          disabled={disabled}
          value={value}
          aria-invalid={invalid ? true : undefined}
          aria-describedby={describedBy}
          onChange={(event) => onChange(event.target.value)}
        />
        <button
          type="button"
          className="privacy-icon-button privacy-password-toggle"
          aria-label={`${visible ? "隐藏" : "显示"}${label}`}
          aria-pressed={visible}
          aria-controls={id}
          disabled={disabled}
          onClick={onToggle}
        >
          <EyeIcon crossed={!visible} />
        </button>
      </div>
    </div>
  );
}

const headings: Record<PrivacyMode, string> = {
  setup: "设置查看密码",
  unlock: "查看收入",
  change: "修改查看密码",
  recover: "重设查看密码",
  recovery: "保存恢复码",
};
const descriptions: Record<PrivacyMode, string> = {
  setup: "保护薪资和收入，装扮币始终可见。",
  unlock: "解锁后可查看 5 分钟。",
  change: "保存后重新锁定，并更换恢复码。",
  recover: "保存后重新锁定，并更换恢复码。",
  recovery: "仅显示一次，请妥善保存，忘记密码时可用于重设。",
};
const submitLabels: Record<PrivacyMode, string> = {
  setup: "保存密码",
  unlock: "解锁 5 分钟",
  change: "保存密码",
  recover: "重设密码",
  recovery: "完成",
};

/** The recovery code cut after each dash ("AB-CD" gives "AB-" and "CD"), so the groups join back to the code. */
export const recoveryGroups = (code: string): string[] => code.match(/[^-]+-?|-/g) ?? [];

export interface PrivacyDialogProps {
  mode: PrivacyMode | null;
  inputs: DialogInputs;
  show: ShowFlags;
  marked: MarkedField | null;
  busy: boolean;
  error: string;
  recoveryCode: string | null;
  saved: boolean;
  onType: (field: keyof DialogInputs, value: string) => void;
  onToggleShow: (field: keyof ShowFlags) => void;
  onSaved: (saved: boolean) => void;
  onClose: () => void;
  onRecoverLink: () => void;
  onSubmit: (event?: FormEvent) => void;
}

export function PrivacyDialog(props: PrivacyDialogProps) {
  const { mode, inputs, show, marked, busy, error, recoveryCode, saved } = props;
  const ref = useRef<HTMLDialogElement>(null);
  useTabCycle(ref);
  const shownMode = useRef<PrivacyMode>("unlock");
  const modeRef = useRef(mode);
  modeRef.current = mode;
  if (mode !== null) shownMode.current = mode;
  const view = shownMode.current;

  useLayoutEffect(() => {
    const dialog = ref.current;
    if (!dialog) return;
    if (mode !== null && !dialog.open) dialog.showModal();
    if (mode === null && dialog.open) dialog.close();
  }, [mode]);

  // The first input takes the focus once the mode's fields are on screen.
  useEffect(() => {
    if (mode === null) return;
    const frame = requestAnimationFrame(() => {
      ref.current?.querySelector<HTMLElement>("input")?.focus();
    });
    return () => cancelAnimationFrame(frame);
  }, [mode]);

  const field = (label: string, key: "password" | "newPassword" | "confirmation", newPassword = false) => (
    <PrivacyPasswordField
      label={label}
      value={inputs[key]}
      onChange={(value) => props.onType(key, value)}
      visible={show[key]}
      onToggle={() => props.onToggleShow(key)}
      disabled={busy}
      newPassword={newPassword}
      invalid={marked === key}
    />
  );
  const rule = (
    <p className="privacy-password-rule" id="privacy-password-rule">
      4–10 位数字或英文字母，可组合使用。
    </p>
  );

  return (
    <dialog
      ref={ref}
      className="privacy-dialog"
      aria-labelledby="privacy-dialog-title"
      onCancel={(event) => {
        event.preventDefault();
        props.onClose();
      }}
      onClose={(event) => {
        // Chromium closes a modal dialog by itself on a repeated Escape even when its cancel event
        // was suppressed; the provider still decides, so show it again and treat it as a request.
        const dialog = event.currentTarget;
        if (event.target !== dialog || dialog.open || modeRef.current === null) return;
        dialog.showModal();
        props.onClose();
      }}
    >
      <form noValidate aria-busy={busy} onSubmit={props.onSubmit}>
        <header className="privacy-dialog-header">
          <h2 id="privacy-dialog-title">{headings[view]}</h2>
          {view !== "recovery" && (
            <button
              type="button"
              className="privacy-icon-button privacy-close"
              aria-label="关闭隐私窗口"
              disabled={busy}
              onClick={props.onClose}
            >
              <svg
                viewBox="0 0 24 24"
                width="18"
                height="18"
                aria-hidden="true"
                fill="none"
                stroke="currentColor"
                strokeWidth="1.7"
                strokeLinecap="round"
              >
                <path d="M6 6l12 12M18 6 6 18" />
              </svg>
            </button>
          )}
        </header>
        <p className="privacy-description">{descriptions[view]}</p>
        {view === "recovery" ? (
          <>
            <output className="privacy-recovery-code" aria-label="一次性显示的恢复码">
              {recoveryGroups(recoveryCode ?? "").map((group, index) => (
                <span key={index}>{group}</span>
              ))}
            </output>
            <label className="check-row">
              <input type="checkbox" checked={saved} onChange={(event) => props.onSaved(event.target.checked)} />
              <span>我已安全保存恢复码</span>
            </label>
            <footer className="privacy-actions">
              <button type="submit" className="button primary privacy-submit" disabled={!saved}>
                完成
              </button>
            </footer>
          </>
        ) : (
          <>
            <fieldset disabled={busy} className="privacy-fields">
              {view === "setup" && (
                <>
                  {field("新密码", "password", true)}
                  {rule}
                  {field("确认密码", "confirmation", true)}
                </>
              )}
              {view === "unlock" && field("密码", "password")}
              {view === "change" && (
                <>
                  {field("当前密码", "password")}
                  {field("新密码", "newPassword", true)}
                  {rule}
                  {field("确认密码", "confirmation", true)}
                </>
              )}
              {view === "recover" && (
                <>
                  <label className="field">
                    恢复码
                    <input
                      type="text"
                      autoComplete="off"
                      autoCapitalize="off"
                      spellCheck={false}
                      required
                      value={inputs.recovery}
                      aria-invalid={marked === "recovery" ? true : undefined}
                      aria-describedby={marked === "recovery" ? "privacy-form-error" : undefined}
                      onChange={(event) => props.onType("recovery", event.target.value)}
                    />
                  </label>
                  {field("新密码", "newPassword", true)}
                  {rule}
                  {field("确认密码", "confirmation", true)}
                </>
              )}
            </fieldset>
            {error !== "" && (
              <p className="privacy-error" id="privacy-form-error" role="alert">
                {error}
              </p>
            )}
            <footer className="privacy-actions">
              <button type="submit" className="button primary privacy-submit" disabled={busy}>
                {busy ? "处理中…" : submitLabels[view]}
              </button>
              {view === "unlock" && (
                <button
                  type="button"
                  className="text-button privacy-recover-link"
                  disabled={busy}
                  onClick={props.onRecoverLink}
                >
                  使用恢复码重设
                </button>
              )}
            </footer>
          </>
        )}
      </form>
    </dialog>
  );
}
