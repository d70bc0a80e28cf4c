// The main window's daily care page: the care tab (one card per care template with today's current
// occurrence), the user's own reminders, and today's records, with the rule drawers and the record
// detail. Its data and writes come from useDailyTasks; the tabs and drawers are components of
// their own; what a task shows and offers are the pure rules of careTasks.ts.
import { useCallback, useEffect, useRef, useState } from "react";
import { client } from "../client";
import type { Snapshot, TaskSchedule, TaskTemplate } from "../client/wire";
import { ActionToast, useActionFeedback } from "../controls";
import { errorText } from "../format";
import type { NavigationTarget } from "../app/navigation";
import { ManualReminderDrawers, ManualRemindersTab, useManualReminderHost } from "../manualreminders";
import { withClock, type TodayRecord } from "./careTasks";
import { HealthDetailDrawer } from "./HealthDetailDrawer";
import { HealthTab } from "./HealthTab";
import { RecordsTab } from "./RecordsTab";
import { copySchedule, RuleEditorDrawer, RuleSummaryDrawer, useRuleEditor } from "./RuleDrawers";
import { useDailyTasks } from "./useDailyTasks";
import { useMountedRef } from "../data/useMounted";
import { useWallClock } from "../data/useWallClock";
import "./DailyTasksPage.css";

export { DAILY_RELOAD_MS } from "./useDailyTasks";
export { RULE_FORM_ID } from "./RuleDrawers";

export type DailyTab = "health" | "manual" | "records";
// The manual reminder drawers keep their own open state in the reminder host.
type Drawer = "summary" | "rule" | "health-detail" | null;

const tabs: readonly [DailyTab, string][] = [
  ["health", "健康关怀"],
  ["manual", "手动提醒"],
  ["records", "今日记录"],
];

export interface DailyTasksPageProps {
  snapshot: Snapshot;
  onUpdate: (snapshot: Snapshot) => void;
  initialTab?: DailyTab;
  navigationKey?: number;
  navigationTarget?: NavigationTarget | null;
  navigate?: (section: string) => void;
}

export function DailyTasksPage({
  snapshot,
  onUpdate,
  initialTab = "health",
  navigationKey = 0,
  navigationTarget = null,
  navigate,
}: DailyTasksPageProps) {
  const [tab, setTab] = useState<DailyTab>(initialTab);
  // Raised whenever a tab is chosen, so that the records start on their first page and filters.
  const [tabVisit, setTabVisit] = useState(0);
  const [drawer, setDrawer] = useState<Drawer>(null);
  const [healthDetailId, setHealthDetailId] = useState<string | null>(null);
  const clock = useWallClock();
  const rule = useRuleEditor();

  const feedbackRef = useRef<ReturnType<typeof useActionFeedback> | null>(null);
  const daily = useDailyTasks({
    onUpdate,
    onWriteStart: () => feedbackRef.current?.clear(),
    onActed: (message) => feedbackRef.current?.show(message),
  });
  const { data, error: pageError, setError: setPageError, busyKey, writing } = daily;
  const feedback = useActionFeedback(pageError);
  useEffect(() => {
    feedbackRef.current = feedback;
  });
  const { show, clear } = feedback;

  const clearAll = useCallback(() => {
    setPageError("");
    clear();
  }, [setPageError, clear]);
  const selectTab = useCallback((next: DailyTab) => {
    setTab(next);
    setTabVisit((visit) => visit + 1);
  }, []);
  const showManualTab = useCallback(() => selectTab("manual"), [selectTab]);
  const closeOwnDrawer = useCallback(() => setDrawer(null), []);
  const manual = useManualReminderHost({
    feedback: { show, clear: clearAll },
    timeZone: snapshot.settings.timezone,
    onSaved: showManualTab,
    onDrawerOpening: clear,
    onDetailOpening: closeOwnDrawer,
  });
  const manualError = manual.list.error;
  // An error of the reminder list takes the place of the toast, as the page's own errors do.
  useEffect(() => {
    if (manualError !== "") clear();
  }, [manualError, clear]);

  useEffect(() => {
    setTab(initialTab);
    setTabVisit((visit) => visit + 1);
  }, [initialTab, navigationKey]);

  const openRule = (templateId: string, schedule: TaskSchedule | null = data?.schedule ?? null) => {
    if (!schedule || writing()) return;
    rule.open(templateId, schedule);
    clear();
    setPageError("");
    setDrawer("rule");
  };

  const saveRule = async (template: TaskTemplate, expected: TaskSchedule) => {
    clear();
    if (!data) return;
    if (await daily.saveSchedule({ template }, expected)) {
      setDrawer(null);
      show("规则已保存");
    }
  };

  const toggleMaster = async (enabled: boolean) => {
    if (!data) return;
    if (await daily.saveSchedule({ enabled }, copySchedule(data.schedule))) {
      show(enabled ? "健康关怀已开启" : "健康关怀已关闭");
    }
  };

  const openRecord = (record: TodayRecord) => {
    clear();
    if (record.source === "health") {
      setHealthDetailId(record.targetId);
      setDrawer("health-detail");
    } else {
      manual.openDetail(record.targetId);
    }
  };

  // A deep link into a rule or a reminder opens it on fresh data, unless the user is editing. The
  // effect reads the page's latest state and helpers from here.
  const editing = drawer !== null || busyKey !== null || manual.editing;
  const current = useRef({ editing, openRule, show, setPageError, hold: daily.hold, openTarget: manual.openTarget });
  useEffect(() => {
    current.current = { editing, openRule, show, setPageError, hold: daily.hold, openTarget: manual.openTarget };
  });
  const navigationSequence = useRef(0);
  const mounted = useMountedRef();
  useEffect(() => {
    if (!navigationTarget) return;
    const mine = ++navigationSequence.current;
    const target = navigationTarget;
    const page = () => current.current;
    if (page().editing) {
      page().show("请先完成或关闭当前编辑", "info");
      return;
    }
    const stale = () => !mounted.current || mine !== navigationSequence.current;
    const refused = () => {
      if (!page().editing) return false;
      page().show("请先关闭当前编辑", "info");
      return true;
    };
    const failed = (reason: unknown) => {
      if (!stale()) page().setPageError(errorText(reason));
    };
    if (target.kind === "rule") {
      client.getDailyTasks().then((reply) => {
        if (stale() || refused()) return;
        page().hold(reply);
        page().openRule(target.id, reply.schedule);
      }, failed);
    } else {
      client.listManualReminders().then((list) => {
        if (stale() || refused()) return;
        const missing = page().openTarget(list, target.id);
        if (missing) page().setPageError(missing);
      }, failed);
    }
    // Only a new navigation applies a target; the key makes the same target apply again.
  }, [navigationKey, navigationTarget, mounted]);

  const tasks = data?.tasks ?? [];
  const controlData = data ? withClock(data, clock) : null;
  const busy = busyKey !== null;
  const alertText = pageError || manualError;
  const detailTask = healthDetailId === null ? null : (tasks.find((item) => item.id === healthDetailId) ?? null);
  const closeDrawer = () => setDrawer(null);

  return (
    <section className="page-content daily-tasks-page daily-v5 companion-v7 companion-v8" aria-label="日常陪伴">
      <div className="workspace-toolbar">
        <div className="companion-tabs" role="tablist" aria-label="日常陪伴分类">
          {tabs.map(([value, label]) => (
            <button key={value} type="button" role="tab" aria-selected={tab === value} onClick={() => selectTab(value)}>
              {label}
              {value === "manual" && <small className="tab-count">{manual.pendingCount}</small>}
            </button>
          ))}
        </div>
        <button type="button" className="button primary" onClick={manual.openAdd}>
          ＋ 添加提醒
        </button>
      </div>

      {tab === "health" && (
        <HealthTab
          snapshot={snapshot}
          data={data}
          clock={clock}
          pageError={pageError}
          busyKey={busyKey}
          onAction={daily.act}
          onEditRule={openRule}
          onOpenRules={() => {
            clear();
            setDrawer("summary");
          }}
          onToggleMaster={(enabled) => void toggleMaster(enabled)}
          onRetry={daily.reload}
          navigate={navigate}
        />
      )}
      {tab === "manual" && <ManualRemindersTab host={manual} />}
      {tab === "records" && (
        <RecordsTab
          key={tabVisit}
          tasks={tasks}
          reminders={manual.list.items}
          today={snapshot.date}
          zone={snapshot.settings.timezone}
          onOpen={openRecord}
        />
      )}

      {alertText !== "" && (
        <p className="notice error" role="alert">
          {alertText}
        </p>
      )}
      <ActionToast feedback={manualError !== "" ? null : feedback.feedback} onDismiss={clear} />

      <RuleSummaryDrawer
        open={drawer === "summary"}
        schedule={data?.schedule ?? null}
        busy={busy}
        onEdit={openRule}
        onClose={closeDrawer}
      />
      <RuleEditorDrawer
        open={drawer === "rule"}
        editor={rule}
        busy={busy}
        pageError={pageError}
        onEdited={clearAll}
        onInvalid={(text) => {
          clear();
          setPageError(text);
        }}
        onSave={(template, expected) => void saveRule(template, expected)}
        onClose={closeDrawer}
      />
      <HealthDetailDrawer
        open={drawer === "health-detail"}
        task={detailTask}
        data={controlData}
        clock={clock}
        zone={snapshot.settings.timezone}
        busyKey={busyKey}
        pageError={pageError}
        onAction={daily.act}
        onEditRule={openRule}
        onClose={closeDrawer}
      />

      <ManualReminderDrawers host={manual} now={clock} />
    </section>
  );
}
