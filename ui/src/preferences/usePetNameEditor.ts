// The pet-name editor of the preferences page: opened on the name in force, saved as one of the
// page's writes with a request id kept for a retry of the same name.
import { useState } from "react";
import { settingsRequestIds, writePetName, type SettingsWriterClient, type WriteAnswer } from "./settingsWriter";
import type { PageWrite } from "./usePageWrite";

export const NAME_SAVED_TEXT = "宠物名已更新";

export interface NameEditor {
  editing: boolean;
  input: string;
  baseName: string;
  error: string;
}

const closedEditor: NameEditor = { editing: false, input: "", baseName: "", error: "" };

/** `blocked` is true while another dialog of the page (the backup restore) is open. */
export function usePetNameEditor(page: PageWrite, writer: SettingsWriterClient, blocked: boolean) {
  const { setError, mounted, latest, running, begin, end, takeNewer } = page;
  const { show, clear } = page.toast;
  const [name, setName] = useState<NameEditor>(closedEditor);
  const [ids] = useState(() => settingsRequestIds());

  const open = () => {
    if (running() || blocked) return;
    const current = latest.current.settings.petName;
    setName({ editing: true, input: current, baseName: current, error: "" });
    setError("");
    clear();
  };
  const type = (input: string) => setName((editor) => ({ ...editor, input, error: "" }));
  const cancel = () => {
    if (running()) return;
    setName(closedEditor);
  };
  const save = async () => {
    if (!begin()) return;
    setName((editor) => ({ ...editor, error: "" }));
    const answer: WriteAnswer = await writePetName(writer, ids, name.baseName, name.input);
    if (mounted.current) {
      takeNewer(answer.snapshot);
      if (answer.ok) {
        setName(closedEditor);
        show(NAME_SAVED_TEXT);
      } else {
        setName((editor) => ({ ...editor, error: answer.error }));
      }
    }
    end();
  };

  return { ...name, open, type, cancel, save };
}

export type NameEditorState = ReturnType<typeof usePetNameEditor>;
