// "启动与活动": start at log-in and idle wandering, each a setting the system holds, with a status
// line, its own error row and a toast of the card's own.
import { client } from "../client";
import { ActionToast, AppSwitch, useActionFeedback } from "../controls";
import {
  idleConfirmed,
  idleStatusLine,
  idleSwitchOn,
  startupConfirmed,
  startupStatusLine,
  startupSwitchOn,
  type StatusLine,
} from "./behavior";
import { settingDisabled, type SystemSettingState, type SystemStatus } from "./systemSetting";
import { useSystemSetting, type SystemSettingHandle } from "./useSystemSetting";
import "./BehaviorSettings.css";

// Start at log-in is an entry in the desktop's autostart folder, read when the user logs in.
export const STARTUP_HELP_TEXT = "登录桌面后启动，常驻桌面与托盘。";

const startupOps = {
  read: () => client.getStartupStatus(),
  write: (wanted: boolean) => client.setStartupEnabled(wanted),
  confirmed: startupConfirmed,
};
const idleOps = {
  read: () => client.getIdleActivitySettings(),
  write: (wanted: boolean) => client.saveIdleActivitySettings(wanted),
  confirmed: idleConfirmed,
};

function SettingBlock<S extends SystemStatus>({
  title,
  help,
  on,
  setting,
  line,
  onSave,
}: {
  title: string;
  help: string;
  on: boolean;
  setting: SystemSettingHandle<S>;
  line: StatusLine;
  onSave: (wanted: boolean) => void;
}) {
  const disabled = settingDisabled(setting.state as SystemSettingState<S>);
  return (
    <div className="behavior-setting">
      <div className="setting-row">
        <div>
          <strong>{title}</strong>
          <small>{help}</small>
        </div>
        <AppSwitch label={title} checked={on} disabled={disabled} onChange={onSave} />
      </div>
      {line !== null && (
        <p className="behavior-setting-status" role={line.busy ? "status" : undefined}>
          <span>{line.text}</span>
          {line.repair && (
            <button type="button" className="text-button" disabled={disabled} onClick={() => onSave(true)}>
              修复
            </button>
          )}
        </p>
      )}
      {setting.state.error !== "" && (
        <div className="behavior-setting-error">
          <span role="alert">{setting.state.error}</span>
          {setting.state.phase !== "saving" && (
            <button type="button" className="text-button" onClick={setting.read}>
              重新读取
            </button>
          )}
        </div>
      )}
    </div>
  );
}

export function BehaviorSettings({ reduceMotion }: { reduceMotion: boolean }) {
  const startup = useSystemSetting(startupOps);
  const idle = useSystemSetting(idleOps);
  const errors = startup.state.error || idle.state.error;
  const toast = useActionFeedback(errors);

  const save = async <S extends SystemStatus>(setting: SystemSettingHandle<S>, wanted: boolean, name: string) => {
    toast.clear();
    if (await setting.save(wanted)) toast.show(`${name}已${wanted ? "开启" : "关闭"}`);
  };

  return (
    <section className="surface preferences-card behavior-settings-card" aria-label="启动与活动设置">
      <h2>启动与活动</h2>
      <SettingBlock
        title="开机自启"
        help={STARTUP_HELP_TEXT}
        on={startupSwitchOn(startup.state.value)}
        setting={startup}
        line={startupStatusLine(startup.state)}
        onSave={(wanted) => void save(startup, wanted, "开机自启")}
      />
      <SettingBlock
        title="闲置活动"
        help="3 分钟无操作后沿屏幕底部活动，恢复操作即停止。"
        on={idleSwitchOn(idle.state.value)}
        setting={idle}
        line={idleStatusLine(idle.state, reduceMotion)}
        onSave={(wanted) => void save(idle, wanted, "闲置活动")}
      />
      <ActionToast feedback={toast.feedback} onDismiss={toast.clear} />
    </section>
  );
}
