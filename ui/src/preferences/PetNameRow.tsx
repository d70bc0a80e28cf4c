// The pet-name row of "我的小伙伴": the name with its "修改" button, or the inline editor with its
// save and cancel buttons, the error line or the code-point counter.
import { useEffect, useRef } from "react";
import type { FormEvent, KeyboardEvent } from "react";
import { AppIcon } from "../controls";
import { nameCounter } from "./settingsWriter";
import type { PreferencesState } from "./usePreferences";
import "./PetNameRow.css";

export function PetNameRow({
  petName,
  name,
  busy,
  restoreOpen,
}: {
  petName: string;
  name: PreferencesState["name"];
  busy: boolean;
  restoreOpen: boolean;
}) {
  const input = useRef<HTMLInputElement>(null);
  const editButton = useRef<HTMLButtonElement>(null);
  const wasEditing = useRef(false);

  // Opening puts the focus in the input with its text selected; closing hands it back to "修改".
  useEffect(() => {
    if (name.editing && !wasEditing.current) {
      input.current?.focus({ preventScroll: true });
      input.current?.select();
    } else if (!name.editing && wasEditing.current) {
      editButton.current?.focus({ preventScroll: true });
    }
    wasEditing.current = name.editing;
  }, [name.editing]);

  const submit = (event: FormEvent) => {
    event.preventDefault();
    void name.save();
  };
  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.nativeEvent.isComposing) {
      if (event.key === "Enter") event.preventDefault();
      return;
    }
    if (event.key === "Escape" && !busy) {
      event.preventDefault();
      name.cancel();
    }
  };

  const counter = nameCounter(name.input);
  const unchanged = name.input.trim() === name.baseName;
  return (
    <div className={`setting-row preference-name-row${name.editing ? " is-editing" : ""}`}>
      <strong id="pet-name-label">宠物名</strong>
      {name.editing ? (
        <form className="preference-name-editor" onSubmit={submit}>
          <input
            ref={input}
            type="text"
            value={name.input}
            aria-labelledby="pet-name-label"
            aria-invalid={name.error !== "" ? true : undefined}
            aria-describedby={name.error !== "" ? "pet-name-error" : undefined}
            autoComplete="off"
            disabled={busy}
            onChange={(event) => name.type(event.target.value)}
            onKeyDown={onKeyDown}
          />
          <div className="preference-name-actions">
            <button
              type="submit"
              className="preference-name-action save"
              aria-label={busy ? "正在保存宠物名" : "保存宠物名"}
              title={busy ? "正在保存…" : "保存"}
              disabled={busy || unchanged}
            >
              <AppIcon name={busy ? "refresh" : "check"} size={16} />
            </button>
            <button
              type="button"
              className="preference-name-action cancel"
              aria-label="取消修改宠物名"
              title="取消"
              disabled={busy}
              onClick={name.cancel}
            >
              <AppIcon name="close" size={15} />
            </button>
          </div>
          {name.error !== "" ? (
            <p className="error-text" id="pet-name-error" role="alert">
              {name.error}
            </p>
          ) : (
            counter !== null && (
              <span className={`preference-name-count${counter.invalid ? " is-invalid" : ""}`}>{counter.text}</span>
            )
          )}
        </form>
      ) : (
        <div className="preference-name-value">
          <span title={petName}>{petName}</span>
          <button
            ref={editButton}
            type="button"
            className="preference-edit-button"
            aria-label="修改宠物名"
            disabled={busy || restoreOpen}
            onClick={name.open}
          >
            修改 <AppIcon name="chevron-right" size={14} />
          </button>
        </div>
      )}
    </div>
  );
}
