// The privacy protection as the page's components see it: a copy of the status that counts the
// unlock down on the page's own clock and locks again when it runs out, re-checks when the window
// comes back to the user, and owns the page's one view-password dialog.
import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState } from "react";
import type { FormEvent, ReactNode } from "react";
import { client } from "../client";
import type { PrivacyStatus } from "../client/wire";
import { useMountedRef } from "../data/useMounted";
import { errorText, isValidViewPassword } from "../format";
import { INITIAL_PRIVACY_STATUS } from "./store";
import { PrivacyDialog } from "./PrivacyDialog";

export type PrivacyMode = "setup" | "unlock" | "change" | "recover" | "recovery";
export type MarkedField = "password" | "newPassword" | "confirmation" | "recovery";

export interface PrivacyContextValue {
  status: PrivacyStatus;
  ready: boolean;
  recoveryPending: boolean;
  requestUnlock: () => void;
  lock: () => void;
  openChange: () => void;
  openRecover: () => void;
}

const PrivacyContext = createContext<PrivacyContextValue | null>(null);

export function usePrivacy(): PrivacyContextValue {
  const value = useContext(PrivacyContext);
  if (!value) throw new Error("PrivacyProvider is required.");
  return value;
}

const COUNTDOWN_MS = 250;
const clock = () => performance.now();

export interface DialogInputs {
  password: string;
  newPassword: string;
  confirmation: string;
  recovery: string;
}

const emptyInputs: DialogInputs = { password: "", newPassword: "", confirmation: "", recovery: "" };
const hiddenFields = { password: false, newPassword: false, confirmation: false };
export type ShowFlags = typeof hiddenFields;

/**
 * The first failing submit rule of a mode, with the field it marks, or null when the inputs may be
 * sent. The back end checks again with its own texts.
 */
export function privacySubmitError(
  mode: PrivacyMode,
  inputs: DialogInputs,
): { message: string; field: MarkedField } | null {
  if ((mode === "unlock" || mode === "change") && inputs.password === "") {
    return { message: mode === "change" ? "请输入当前密码。" : "请输入密码。", field: "password" };
  }
  if (mode === "setup" || mode === "change" || mode === "recover") {
    const candidate = mode === "setup" ? inputs.password : inputs.newPassword;
    if (!isValidViewPassword(candidate)) {
      return { message: "密码需为 4–10 位数字或英文字母。", field: mode === "setup" ? "password" : "newPassword" };
    }
    if (candidate !== inputs.confirmation) return { message: "两次输入的密码不一致。", field: "confirmation" };
  }
  if (mode === "recover" && inputs.recovery.trim() === "") {
    return { message: "请输入保存的恢复码。", field: "recovery" };
  }
  return null;
}

export function PrivacyProvider({ children }: { children: ReactNode }) {
  const [status, setStatus] = useState<PrivacyStatus>(INITIAL_PRIVACY_STATUS);
  const [ready, setReady] = useState(false);
  const [mode, setMode] = useState<PrivacyMode | null>(null);
  const [inputs, setInputs] = useState<DialogInputs>(emptyInputs);
  const [show, setShow] = useState<ShowFlags>(hiddenFields);
  const [marked, setMarked] = useState<MarkedField | null>(null);
  const [recoveryCode, setRecoveryCode] = useState<string | null>(null);
  const [saved, setSaved] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");

  // The values the asynchronous steps read: a reply must see the copy as it is now, not as it was
  // when the request left.
  const statusRef = useRef(status);
  const deadline = useRef(0);
  const operation = useRef(0);
  const mounted = useMountedRef();
  const busyRef = useRef(false);
  const modeRef = useRef<PrivacyMode | null>(null);
  const codeRef = useRef<string | null>(null);

  const setCopy = useCallback((next: PrivacyStatus) => {
    statusRef.current = next;
    setStatus(next);
  }, []);
  const setBusyFlag = (value: boolean) => {
    busyRef.current = value;
    setBusy(value);
  };
  const setModeValue = (value: PrivacyMode | null) => {
    modeRef.current = value;
    setMode(value);
  };
  const clearInputs = useCallback(() => {
    setInputs(emptyInputs);
    setShow(hiddenFields);
    setMarked(null);
  }, []);

  const apply = useCallback(
    (next: PrivacyStatus) => {
      if (!mounted.current) return;
      const copy = statusRef.current;
      if (next.epoch < copy.epoch) return;
      if (copy.epoch >= 0 && next.epoch !== copy.epoch) clearInputs();
      if (next.unlocked) {
        const t = clock() + next.remainingSeconds * 1000;
        const sameEpoch = copy.unlocked && copy.epoch === next.epoch;
        deadline.current = sameEpoch && deadline.current !== 0 ? Math.min(deadline.current, t) : t;
      } else {
        deadline.current = 0;
        if (copy.unlocked) clearInputs();
      }
      setCopy({ ...next });
      setReady(true);
    },
    [clearInputs, setCopy, mounted],
  );

  const lock = useCallback(() => {
    client.forcePrivacyLock();
    deadline.current = 0;
    setCopy({ ...statusRef.current, unlocked: false, remainingSeconds: 0 });
    clearInputs();
    client.lockPrivacy().then(apply, (reason: unknown) => {
      if (mounted.current) setError(errorText(reason));
    });
  }, [apply, clearInputs, setCopy, mounted]);

  // The countdown runs while the copy is unlocked and the page is shown: a locked or hidden page
  // keeps no timer, and a page shown again checks its deadline at once (below).
  const unlocked = status.unlocked;
  useEffect(() => {
    if (!unlocked) return;
    let timer: number | undefined;
    const count = () => {
      const copy = statusRef.current;
      if (!copy.unlocked) return;
      const r = Math.max(0, Math.ceil((deadline.current - clock()) / 1000));
      if (r === 0) lock();
      else if (r !== copy.remainingSeconds) setCopy({ ...copy, remainingSeconds: r });
    };
    const follow = () => {
      if (document.visibilityState === "hidden") {
        window.clearInterval(timer);
        timer = undefined;
      } else if (timer === undefined) {
        timer = window.setInterval(count, COUNTDOWN_MS);
      }
    };
    follow();
    document.addEventListener("visibilitychange", follow);
    return () => {
      window.clearInterval(timer);
      document.removeEventListener("visibilitychange", follow);
    };
  }, [unlocked, lock, setCopy]);

  // Mount: subscribe, read and re-check when the window comes back.
  useEffect(() => {
    let stop: (() => void) | null = null;
    let gone = false;
    client.onPrivacyChanged(apply).then(
      (unlisten) => (gone ? unlisten() : (stop = unlisten)),
      () => undefined,
    );
    client.getPrivacyStatus().then(apply, () => {
      if (mounted.current) setReady(true);
    });
    const onReturn = () => {
      if (document.visibilityState === "hidden" || !statusRef.current.unlocked) return;
      if (clock() >= deadline.current) {
        lock();
        return;
      }
      client.getPrivacyStatus().then(apply, () => {
        if (mounted.current) lock();
      });
    };
    document.addEventListener("visibilitychange", onReturn);
    window.addEventListener("focus", onReturn);
    return () => {
      gone = true;
      stop?.();
      document.removeEventListener("visibilitychange", onReturn);
      window.removeEventListener("focus", onReturn);
      operation.current += 1;
    };
  }, [apply, lock, setCopy, mounted]);

  const open = useCallback(
    (wanted: "unlock" | "change" | "recover") => {
      if (busyRef.current || codeRef.current !== null) return;
      clearInputs();
      setError("");
      setModeValue(statusRef.current.configured ? wanted : "setup");
    },
    [clearInputs],
  );
  const requestUnlock = useCallback(() => open("unlock"), [open]);
  const openChange = useCallback(() => open("change"), [open]);
  const openRecover = useCallback(() => open("recover"), [open]);

  const openRecoverLink = () => {
    if (busyRef.current || codeRef.current !== null) return;
    clearInputs();
    setError("");
    setModeValue("recover");
  };

  const close = () => {
    if (busyRef.current || modeRef.current === "recovery") return;
    operation.current += 1;
    clearInputs();
    setError("");
    setModeValue(null);
  };

  const type = (field: keyof DialogInputs, value: string) => {
    setInputs((current) => ({ ...current, [field]: value }));
    setError("");
    setMarked(null);
  };

  const finishRecovery = () => {
    if (!saved) return;
    codeRef.current = null;
    setRecoveryCode(null);
    setSaved(false);
    setModeValue(null);
  };

  const submit = async (event?: FormEvent) => {
    event?.preventDefault();
    const current = modeRef.current;
    if (busyRef.current || current === null) return;
    if (current === "recovery") {
      finishRecovery();
      return;
    }
    setMarked(null);
    const failure = privacySubmitError(current, inputs);
    if (failure) {
      setError(failure.message);
      setMarked(failure.field);
      return;
    }
    const number = ++operation.current;
    setBusyFlag(true);
    setError("");
    const still = () => mounted.current && operation.current === number;
    try {
      if (current === "unlock") {
        const next = await client.unlockPrivacy(inputs.password);
        if (!still()) return;
        apply(next);
        clearInputs();
        setModeValue(null);
      } else {
        const reply =
          current === "setup"
            ? await client.setupPrivacy(inputs.password, inputs.confirmation)
            : current === "change"
              ? await client.changePrivacyPassword(inputs.password, inputs.newPassword, inputs.confirmation)
              : await client.recoverPrivacy(inputs.recovery.trim(), inputs.newPassword, inputs.confirmation);
        if (!still()) return;
        apply(reply.privacy);
        clearInputs();
        codeRef.current = reply.recoveryCode;
        setRecoveryCode(reply.recoveryCode);
        setSaved(false);
        setModeValue("recovery");
      }
    } catch (reason) {
      if (!still()) return;
      setError(errorText(reason));
      if (current === "unlock" || current === "change") setInputs((i) => ({ ...i, password: "" }));
      if (current === "setup") setInputs((i) => ({ ...i, password: "" }));
      client.getPrivacyStatus().then(apply, () => undefined);
    } finally {
      if (still()) setBusyFlag(false);
    }
  };

  const value = useMemo<PrivacyContextValue>(
    () => ({
      status,
      ready,
      recoveryPending: recoveryCode !== null,
      requestUnlock,
      lock,
      openChange,
      openRecover,
    }),
    [status, ready, recoveryCode, requestUnlock, lock, openChange, openRecover],
  );

  const shownError =
    error !== "" ? error : (status.retryAfterSeconds ?? 0) > 0 ? `请等待约 ${status.retryAfterSeconds} 秒后再试。` : "";

  return (
    <PrivacyContext.Provider value={value}>
      {children}
      <PrivacyDialog
        mode={mode}
        inputs={inputs}
        show={show}
        marked={marked}
        busy={busy}
        error={shownError}
        recoveryCode={recoveryCode}
        saved={saved}
        onType={type}
        onToggleShow={(field) => setShow((flags) => ({ ...flags, [field]: !flags[field] }))}
        onSaved={setSaved}
        onClose={close}
        onRecoverLink={openRecoverLink}
        onSubmit={submit}
      />
    </PrivacyContext.Provider>
  );
}
