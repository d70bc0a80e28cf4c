// The two preference sections of the main window, one page in two scopes: "routine" (the work
// schedule, personal date exceptions and the work reminders) and "application" (the pet, start-up
// and activity, income privacy, local backup and the about card).
import type { Snapshot } from "../client/wire";
import { ActionToast, AppSwitch, ConfirmDialog } from "../controls";
import { characterDisplayName } from "../pet";
import { usePrivacy } from "../privacy/PrivacyProvider";
import { BehaviorSettings } from "./BehaviorSettings";
import { PetNameRow } from "./PetNameRow";
import type { PreferenceScope } from "./routine";
import { RoutineDrawer, weekdayNames } from "./RoutineDrawer";
import { usePreferences, type PreferencesState } from "./usePreferences";
import { settingsOf } from "./useRoutineDrawer";
import "./PreferencesPage.css";

// The same version as the application's configuration; the two change together.
// The program's version, put in at build time from its one source (scripts/app_version.mjs).
export const APP_VERSION: string = __APP_VERSION__;

export interface PreferencesPageProps {
  snapshot: Snapshot;
  onUpdate: (snapshot: Snapshot) => void;
  scope: PreferenceScope;
  petVisible: boolean | null;
  petBusy: boolean;
  onTogglePet: () => void;
}

function RoutineScope({ snapshot, page }: { snapshot: Snapshot; page: PreferencesState }) {
  const settings = settingsOf(snapshot);
  const times: [string, string][] = [
    ["上班", settings.workStart],
    ["下班", settings.workEnd],
    ["午休开始", settings.breakStart],
    ["午休结束", settings.breakEnd],
  ];
  const reminders = page.reminders;
  const reminderRows: [keyof NonNullable<typeof reminders.value>, string][] = [
    ["lunchEnabled", "午休提醒"],
    ["offEnabled", "下班提醒"],
  ];
  return (
    <>
      <header className="page-heading" aria-label="作息操作">
        <p className="field-help">当前时区 · {settings.timezone}</p>
        <button type="button" className="button secondary" disabled={page.busy} onClick={page.drawer.openRoutine}>
          编辑作息
        </button>
      </header>
      <div className="preferences-grid">
        <section className="surface preferences-card">
          <h2>工作时段</h2>
          <div className="work-times">
            {times.map(([label, value]) => (
              <div key={label}>
                <span>{label}</span>
                <strong>{value}</strong>
              </div>
            ))}
          </div>
          <p className="field-help">{settings.timezone}</p>
          <h3>通常工作日</h3>
          <div className="weekday-row">
            {weekdayNames.map((label, index) => (
              <span key={label} className={settings.weekdays.includes(index + 1) ? "weekday selected" : "weekday"}>
                周{label}
              </span>
            ))}
          </div>
        </section>
        <section className="surface preferences-card">
          <h2>节假日与个人例外</h2>
          <p>使用2026年中国法定节假日与调休，个人调整优先。其他年份按通常工作日估算。</p>
          {settings.overrides.length === 0 ? (
            <p className="muted">暂时没有个人例外，可在编辑作息中添加。</p>
          ) : (
            settings.overrides.map((entry) => (
              <div key={entry.date} className="setting-row">
                <strong>{entry.date}</strong>
                <span>{entry.working ? "个人工作 / 补班" : "个人休息 / 请假"}</span>
              </div>
            ))
          )}
        </section>
        <section className="surface preferences-card">
          <h2>休息提醒</h2>
          <p>仅在实际工作日各提醒一次，错过的时间不补弹。</p>
          {reminderRows.map(([key, label]) => (
            <div key={key} className="setting-row">
              <strong>{label}</strong>
              <AppSwitch
                label={label}
                checked={reminders.value?.[key] === true}
                disabled={reminders.value === null || reminders.saving}
                onChange={(on) => void reminders.save(key, on)}
              />
            </div>
          ))}
        </section>
      </div>
    </>
  );
}

function ApplicationScope({
  snapshot,
  page,
  petVisible,
  petBusy,
  onTogglePet,
}: { snapshot: Snapshot; page: PreferencesState } & Pick<
  PreferencesPageProps,
  "petVisible" | "petBusy" | "onTogglePet"
>) {
  const settings = settingsOf(snapshot);
  const { status, requestUnlock, openChange, openRecover } = usePrivacy();
  const displayLocked = page.busy || page.drawer.open || page.backup.restoreOpen || page.name.editing;
  const backupLocked = page.busy || page.name.editing;
  return (
    <div className="preferences-grid">
      <section className="surface preferences-card">
        <h2>我的小伙伴</h2>
        <PetNameRow
          petName={settings.petName}
          name={page.name}
          busy={page.busy}
          restoreOpen={page.backup.restoreOpen}
        />
        <div className="setting-row">
          <strong>当前角色</strong>
          <span>{characterDisplayName(snapshot.activeCharacterId)}</span>
        </div>
        <div className="setting-row">
          <div>
            <strong>显示桌宠</strong>
            <small>在桌面上陪着你。</small>
          </div>
          <AppSwitch
            label="显示桌宠"
            checked={petVisible === true}
            disabled={petVisible === null || petBusy}
            onChange={onTogglePet}
          />
        </div>
        <div className="setting-row">
          <strong>保持置顶</strong>
          <AppSwitch
            label="保持置顶"
            checked={settings.alwaysOnTop}
            disabled={displayLocked}
            onChange={(on) => void page.switchDisplay("alwaysOnTop", on)}
          />
        </div>
        <div className="setting-row">
          <strong>动态效果</strong>
          <AppSwitch
            label="动态效果"
            checked={!settings.reduceMotion}
            disabled={displayLocked}
            onChange={(on) => void page.switchDisplay("reduceMotion", on)}
          />
        </div>
        <button type="button" className="text-button" onClick={() => void page.resetPosition()}>
          恢复桌宠位置
        </button>
      </section>
      <BehaviorSettings reduceMotion={settings.reduceMotion} />
      <section className="surface preferences-card">
        <h2>收入隐私</h2>
        <p>密码保护真实薪资与收入估算。装扮余额、价格和事项奖励保持可见。</p>
        <div className="setting-row">
          <div>
            <strong>收入查看密码</strong>
            <small>解锁5分钟，到期、重启或锁屏后隐藏。</small>
          </div>
          <button type="button" className="text-button" onClick={status.configured ? openChange : requestUnlock}>
            {status.configured ? "修改" : "设置"}
          </button>
        </div>
        {status.configured && (
          <div className="setting-row">
            <strong>恢复码</strong>
            <button type="button" className="text-button" onClick={openRecover}>
              使用恢复码
            </button>
          </div>
        )}
      </section>
      <section className="surface preferences-card">
        <h2>本地备份</h2>
        <p>包含薪资、作息、成长与衣橱。文件含明文金额，请妥善保存。</p>
        <div className="button-row">
          <button
            type="button"
            className="button secondary"
            disabled={backupLocked}
            onClick={() => void page.backup.exportBackup()}
          >
            导出备份
          </button>
          <button type="button" className="button secondary" disabled={backupLocked} onClick={page.backup.askRestore}>
            恢复备份
          </button>
        </div>
      </section>
      <section className="surface preferences-card about-card">
        <h2>关于禾朔桌宠</h2>
        <p>版本 {APP_VERSION} · tolvane 的桌边陪伴小伙伴</p>
        <code>tolvane / tolvane-desktop-assistant</code>
      </section>
    </div>
  );
}

export function PreferencesPage({ snapshot, onUpdate, scope, petVisible, petBusy, onTogglePet }: PreferencesPageProps) {
  const page = usePreferences(snapshot, onUpdate);
  const dialogShowsError = page.drawer.open || page.backup.restoreOpen;
  return (
    <section className="page-content preferences-page">
      {scope === "routine" ? (
        <RoutineScope snapshot={snapshot} page={page} />
      ) : (
        <ApplicationScope
          snapshot={snapshot}
          page={page}
          petVisible={petVisible}
          petBusy={petBusy}
          onTogglePet={onTogglePet}
        />
      )}
      {page.error !== "" && !dialogShowsError && (
        <p className="notice error" role="alert">
          {page.error}
        </p>
      )}
      <ActionToast feedback={page.toast.feedback} onDismiss={page.toast.clear} />
      {scope === "routine" && <RoutineDrawer drawer={page.drawer} busy={page.busy} error={page.error} />}
      <ConfirmDialog
        open={page.backup.restoreOpen}
        title="恢复将替换当前本地记录"
        confirmLabel="选择备份并恢复"
        cancelLabel="取消"
        busy={page.busy}
        onConfirm={() => void page.backup.confirmRestore()}
        onCancel={page.backup.cancelRestore}
      >
        确认后选择备份文件，替换业务记录前会保留恢复副本。当前隐私密码保留，完成后收入重新隐藏。
        {page.error !== "" && (
          <p className="error-text" role="alert">
            {page.error}
          </p>
        )}
      </ConfirmDialog>
    </section>
  );
}
