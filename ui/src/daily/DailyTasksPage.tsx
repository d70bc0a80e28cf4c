// The main window's daily care page: one card per care template with today's current occurrence
// and its actions, the care summary and achievements, the user's own reminders, and today's
// records. Care writes run one at a time; loads carry sequence numbers and a write generation so
// that a reply older than a write never replaces the write's result.
import { useCallback, useEffect, useRef, useState } from "react";
import type { FormEvent } from "react";
import { client } from "../client";
import type { DailyTasks, Snapshot } from "../client/wire";
import { ActionToast, AppDrawer, AppSwitch, FilterChips, paginate, Pager, useActionFeedback } from "../controls";
import { errorText, formatMoney, newRequestId } from "../format";
import { PetArt } from "../pet";
import type { NavigationTarget } from "../app/navigation";
import { CareSummary } from "../care/CareSummary";
import {
  cadenceText,
  captionText,
  instant,
  pickTemplateTask,
  RULE_FORM_TEXT,
  RECORDS_PER_PAGE,
  recordStatusWords,
  rewardsText,
  scheduleOf,
  taskCopy,
  tasksOf,
  taskStatusText,
  titleOf,
  todayRecords,
  validRuleSchedule,
  withClock,
  type RecordSourceFilter,
  type RecordStatusFilter,
  type Task,
  type TaskAction,
  type TaskSchedule,
  type TaskTemplate,
} from "./careTasks";
import { TaskControlGroup } from "./TaskControlGroup";
import { TaskIllustration } from "../care/TaskIllustration";
import {
  formatZonedDateTime,
  localMinuteText,
  ManualReminderDrawers,
  ManualRemindersTab,
  useManualReminderHost,
} from "../manualreminders";
import "./DailyTasksPage.css";

export type DailyTab = "health" | "manual" | "records";
// The manual reminder drawers keep their own open state in the reminder host.
type Drawer = "summary" | "rule" | "health-detail" | null;

export const DAILY_RELOAD_MS = 10_000;
export const RULE_FORM_ID = "health-rule-form";

const actionToasts: Record<TaskAction, string> = { complete: "已完成", skip: "本次已取消", snooze: "10分钟后提醒" };
const actionCalls = { complete: client.completeTask, snooze: client.snoozeTask, skip: client.skipTask };

const tabs: readonly [DailyTab, string][] = [
  ["health", "健康关怀"],
  ["manual", "手动提醒"],
  ["records", "今日记录"],
];
const statusFilters: readonly { value: RecordStatusFilter; label: string }[] = [
  { value: "all", label: "全部" },
  { value: "completed", label: "已完成" },
  { value: "pending", label: "待处理" },
  { value: "cancelled", label: "已取消" },
  { value: "expired", label: "已过期" },
];
const recordMarks: Record<string, string> = { completed: "✓", cancelled: "−" };

export interface DailyTasksPageProps {
  snapshot: Snapshot;
  onUpdate: (snapshot: Snapshot) => void;
  initialTab?: DailyTab;
  navigationKey?: number;
  navigationTarget?: NavigationTarget | null;
  navigate?: (section: string) => void;
}

const copySchedule = (schedule: TaskSchedule): TaskSchedule => ({
  ...schedule,
  templates: schedule.templates.map((template) => ({ ...template })),
});

export function DailyTasksPage({
  snapshot,
  onUpdate,
  initialTab = "health",
  navigationKey = 0,
  navigationTarget = null,
  navigate,
}: DailyTasksPageProps) {
  const [data, setData] = useState<DailyTasks | null>(null);
  const [pageError, setPageError] = useState("");
  const [tab, setTab] = useState<DailyTab>(initialTab);
  const [drawer, setDrawer] = useState<Drawer>(null);
  const [ruleTemplate, setRuleTemplate] = useState("water");
  const [ruleCopy, setRuleCopy] = useState<TaskSchedule | null>(null);
  const [ruleBaseline, setRuleBaseline] = useState("");
  const [healthDetailId, setHealthDetailId] = useState<string | null>(null);
  const [recordStatus, setRecordStatus] = useState<RecordStatusFilter>("all");
  const [recordSource, setRecordSource] = useState<RecordSourceFilter>("all");
  const [recordPage, setRecordPage] = useState(1);
  const [busyKey, setBusyKey] = useState<string | null>(null);
  const [clock, setClock] = useState(() => Date.now());

  const feedback = useActionFeedback(pageError);
  const { show, clear } = feedback;
  const clearAll = useCallback(() => {
    setPageError("");
    clear();
  }, [clear]);
  const selectTab = useCallback((next: DailyTab) => {
    setTab(next);
    setRecordPage(1);
    setRecordStatus("all");
    setRecordSource("all");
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
  const manualRef = useRef(manual);
  manualRef.current = manual;

  const mounted = useRef(true);
  const loadSequence = useRef(0);
  const writeGeneration = useRef(0);
  const writeInFlight = useRef(false);
  const requestIds = useRef(new Map<string, string>());
  const navigationSequence = useRef(0);

  const editing = drawer !== null || busyKey !== null || manual.editing;
  const editingRef = useRef(editing);
  editingRef.current = editing;
  const dataRef = useRef(data);
  dataRef.current = data;

  const zone = snapshot.settings.timezone;
  const petName = snapshot.settings.petName;
  const character = typeof snapshot.activeCharacterId === "string" ? snapshot.activeCharacterId : "tolv";
  const equipment = snapshot.equipment;
  const achievements = snapshot.achievements;
  const today = snapshot.date;

  const requestIdFor = (key: string) => {
    let id = requestIds.current.get(key);
    if (id === undefined) requestIds.current.set(key, (id = newRequestId()));
    return id;
  };

  const load = useCallback(() => {
    const mine = ++loadSequence.current;
    const generation = writeGeneration.current;
    client.getDailyTasks().then(
      (reply) => {
        if (!mounted.current || mine !== loadSequence.current || generation !== writeGeneration.current) return;
        setData(reply);
        setPageError("");
      },
      (reason: unknown) => {
        if (!mounted.current || mine !== loadSequence.current) return;
        setPageError(errorText(reason));
      },
    );
  }, []);

  useEffect(() => {
    mounted.current = true;
    let gone = false;
    const stops: (() => void)[] = [];
    const subscribed = (unlisten: () => void) => (gone ? unlisten() : stops.push(unlisten));
    const failed = (reason: unknown) => {
      if (!gone) setPageError(errorText(reason));
    };
    load();
    client.onDailyTasksChanged(() => load()).then(subscribed, failed);
    client.onStateChanged(() => load()).then(subscribed, failed);
    const refresh = () => {
      setClock(Date.now());
      load();
    };
    const reloads = window.setInterval(refresh, DAILY_RELOAD_MS);
    const ticks = window.setInterval(() => setClock(Date.now()), 1000);
    window.addEventListener("focus", refresh);
    return () => {
      gone = true;
      mounted.current = false;
      loadSequence.current += 1;
      for (const stop of stops) stop();
      window.clearInterval(reloads);
      window.clearInterval(ticks);
      window.removeEventListener("focus", refresh);
    };
  }, [load]);

  // A new day starts the records on their first page.
  useEffect(() => setRecordPage(1), [today]);

  useEffect(() => {
    setTab(initialTab);
    setRecordPage(1);
  }, [initialTab, navigationKey]);

  const openRule = useCallback(
    (templateId: string, schedule: TaskSchedule | null = scheduleOf(dataRef.current)) => {
      if (!schedule || writeInFlight.current) return;
      const working = copySchedule(schedule);
      setRuleCopy(working);
      setRuleBaseline(JSON.stringify(working));
      setRuleTemplate(templateId);
      clear();
      setPageError("");
      setDrawer("rule");
    },
    [clear],
  );

  // A deep link into a rule or a reminder opens it on fresh data, unless the user is editing.
  useEffect(() => {
    if (!navigationTarget) return;
    const mine = ++navigationSequence.current;
    const target = navigationTarget;
    if (editingRef.current) {
      show("请先完成或关闭当前编辑", "info");
      return;
    }
    const stale = () => !mounted.current || mine !== navigationSequence.current;
    const refused = () => {
      if (!editingRef.current) return false;
      show("请先关闭当前编辑", "info");
      return true;
    };
    const failed = (reason: unknown) => {
      if (!stale()) setPageError(errorText(reason));
    };
    if (target.kind === "rule") {
      client.getDailyTasks().then((reply) => {
        if (stale() || refused()) return;
        loadSequence.current += 1;
        setData(reply);
        openRule(target.id, scheduleOf(reply));
      }, failed);
    } else {
      client.listManualReminders().then((list) => {
        if (stale() || refused()) return;
        const missing = manualRef.current.openTarget(list, target.id);
        if (missing) setPageError(missing);
      }, failed);
    }
    // Only a new navigation applies a target; the key makes the same target apply again.
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the page's helpers change with it
  }, [navigationKey, navigationTarget]);

  const beginWrite = (key: string) => {
    writeInFlight.current = true;
    writeGeneration.current += 1;
    setBusyKey(key);
    setPageError("");
    clear();
  };

  const endWrite = () => {
    writeInFlight.current = false;
    if (mounted.current) setBusyKey(null);
  };

  const runTaskAction = async (task: Task, action: TaskAction): Promise<boolean> => {
    if (writeInFlight.current) return false;
    const id = task.id;
    const key = JSON.stringify([action, id]);
    beginWrite(`${action}:${id}`);
    try {
      const result = await actionCalls[action](id, requestIdFor(key));
      requestIds.current.delete(key);
      writeGeneration.current += 1;
      onUpdate(result.snapshot);
      if (mounted.current) {
        setData(result.tasks);
        show(actionToasts[action]);
      }
      return true;
    } catch (reason) {
      if (mounted.current) setPageError(errorText(reason));
      return false;
    } finally {
      endWrite();
    }
  };

  const saveSchedule = async (patch: { enabled: boolean } | { template: TaskTemplate }, expected: TaskSchedule) => {
    if (writeInFlight.current || !dataRef.current) return;
    const key = JSON.stringify(["schedule-patch", patch, expected]);
    beginWrite("save");
    try {
      const reply = await client.saveTaskSchedulePatch(patch, expected, requestIdFor(key));
      requestIds.current.delete(key);
      writeGeneration.current += 1;
      if (!mounted.current) return;
      setData(reply);
      if ("template" in patch) {
        setDrawer(null);
        show("规则已保存");
      } else {
        show(patch.enabled ? "健康关怀已开启" : "健康关怀已关闭");
      }
    } catch (reason) {
      if (mounted.current) setPageError(errorText(reason));
    } finally {
      endWrite();
    }
  };

  const toggleMaster = (enabled: boolean) => {
    const schedule = scheduleOf(dataRef.current);
    if (!schedule) return;
    void saveSchedule({ enabled }, copySchedule(schedule));
  };

  const submitRule = (event: FormEvent) => {
    event.preventDefault();
    if (!ruleCopy || writeInFlight.current) return;
    clear();
    if (!validRuleSchedule(ruleCopy)) {
      setPageError(RULE_FORM_TEXT);
      return;
    }
    const template = ruleCopy.templates.find((item) => item.id === ruleTemplate);
    if (!template || !dataRef.current) return;
    void saveSchedule({ template: { ...template } }, JSON.parse(ruleBaseline) as TaskSchedule);
  };

  const changeRule = (change: Partial<TaskTemplate>) => {
    setRuleCopy((working) =>
      working
        ? {
            ...working,
            templates: working.templates.map((item) => (item.id === ruleTemplate ? { ...item, ...change } : item)),
          }
        : working,
    );
    clear();
    setPageError("");
  };

  const schedule = scheduleOf(data);
  const tasks = tasksOf(data);
  const statistics = data?.statistics ?? null;
  const controlData = data ? withClock(data, clock) : null;
  const dataNow = instant(data?.now);
  const busy = busyKey !== null;
  const alertText = pageError || manualError;

  const noticeText = typeof data?.notice === "string" ? data.notice : "";

  const card = (template: TaskTemplate) => {
    const task = pickTemplateTask(
      tasks.filter((item) => item.templateId === template.id),
      dataNow,
    );
    const off = schedule?.enabled !== true || template.enabled !== true;
    const tag = off ? "已关闭" : task ? taskStatusText(task, clock) : "今天没有安排";
    return (
      <article key={template.id} className="surface daily-task-card">
        <div className="daily-task-card-top">
          <span className="task-cadence">{cadenceText(template)}</span>
          <span className="daily-task-tag">{tag}</span>
        </div>
        <div className={`task-art-box ${template.id}`}>
          <TaskIllustration templateId={template.id} />
        </div>
        <h3>{titleOf(template.id)}</h3>
        <p className="daily-task-copy">{taskCopy[template.id] ?? ""}</p>
        <p className="daily-task-moment">
          <span>原定时间</span>
          <strong>{task ? task.time : "—"}</strong>
        </p>
        <p className="task-rewards">{rewardsText(task, clock)}</p>
        {task && controlData ? (
          <TaskControlGroup
            task={task}
            data={controlData}
            busyKey={busyKey}
            onAction={runTaskAction}
            onEdit={() => openRule(template.id)}
          />
        ) : (
          <button type="button" className="button secondary" disabled={busy} onClick={() => openRule(template.id)}>
            编辑规则
          </button>
        )}
        <p className="card-caption">{captionText(task, template.id, zone)}</p>
      </article>
    );
  };

  const healthTab = (
    <>
      <div className="surface daily-letter-strip">
        <span className="daily-letter-pet">
          <PetArt characterId={character} equipment={equipment} label={petName} />
        </span>
        <div className="daily-letter-copy">
          <small>来自{petName}的小纸条</small>
          <h2>今天，也给自己一点照顾。</h2>
          <p>喝口水、安排午餐、活动一下，按自己的节奏来。</p>
        </div>
        <CareSummary statistics={statistics} />
      </div>
      <div className="health-heading">
        <div>
          <h2>健康关怀</h2>
          <p>只管理喝水、午餐与活动；不影响手动和作息提醒。</p>
        </div>
        <div className="button-row">
          <button
            type="button"
            className="text-button"
            disabled={!data || busy}
            onClick={() => {
              clear();
              setDrawer("summary");
            }}
          >
            关怀规则
          </button>
          <AppSwitch
            checked={schedule?.enabled === true}
            label="健康关怀总开关"
            disabled={!data || busy}
            onChange={toggleMaster}
          />
        </div>
      </div>
      {!data ? (
        <div className="surface daily-loading">
          <p>{pageError || "正在读取今天的小事项…"}</p>
          <button type="button" className="text-button" onClick={load}>
            重试
          </button>
        </div>
      ) : (
        <>
          {noticeText !== "" ? (
            <p className="notice">{noticeText}</p>
          ) : (
            data.workingDay !== true && (
              <p className="daily-quiet-note">今天休息，没有必须完成的健康事项。手动提醒照常。</p>
            )
          )}
          <div className="daily-task-grid">{schedule?.templates.map(card)}</div>
          <section className="companion-achievements surface" aria-label="达标记录">
            <div>
              <span>第一份默契</span>
              <strong>{achievements.qualifiedDays} 个达标日</strong>
              <small>记录每天的健康陪伴；三只猫猫可在桌宠装扮中直接切换。</small>
            </div>
            <div>
              <span>周陪伴</span>
              <strong>连续 {achievements.currentStreak} 个工作日</strong>
              <small>历史最佳 {achievements.bestStreak} 天 · 连续5天解锁角色与装扮。</small>
            </div>
            {navigate && (
              <button type="button" className="text-button" onClick={() => navigate("dress")}>
                查看条件装扮 ↗
              </button>
            )}
          </section>
        </>
      )}
    </>
  );

  const records = paginate(
    todayRecords(tasks, manual.list.items, today, zone, recordStatus, recordSource),
    recordPage,
    RECORDS_PER_PAGE,
  );
  const recordsTab = (
    <>
      <FilterChips
        className="daily-record-filters"
        label="筛选今日记录"
        options={statusFilters}
        value={recordStatus}
        onChange={(value) => {
          setRecordStatus(value);
          setRecordPage(1);
        }}
      >
        <select
          className="record-source-filter"
          aria-label="记录来源"
          value={recordSource}
          onChange={(event) => {
            setRecordSource(event.target.value as RecordSourceFilter);
            setRecordPage(1);
          }}
        >
          <option value="all">全部来源</option>
          <option value="health">健康关怀</option>
          <option value="manual">手动提醒</option>
        </select>
      </FilterChips>
      <div className="surface companion-records">
        {records.items.length === 0 ? (
          <p className="empty-state">今天没有符合当前筛选的记录。</p>
        ) : (
          records.items.map((record) => (
            <button
              key={record.id}
              type="button"
              className="daily-record-row"
              onClick={() => {
                clear();
                if (record.source === "health") {
                  setHealthDetailId(record.targetId);
                  setDrawer("health-detail");
                } else {
                  manual.openDetail(record.targetId);
                }
              }}
            >
              <span className={`daily-record-mark ${record.status}`} aria-hidden="true">
                {recordMarks[record.status] ?? "○"}
              </span>
              <span className="daily-record-name">
                <strong>{record.title}</strong>
                <small>
                  {record.source === "manual" ? "手动提醒 · 无奖励" : "健康关怀"} · {recordStatusWords[record.status]}
                </small>
              </span>
              <time dateTime={record.dueAt}>{zonedClock(record.dueAt, zone)}</time>
              <span aria-hidden="true">›</span>
            </button>
          ))
        )}
      </div>
      <Pager
        className="daily-record-pager"
        page={records.page}
        totalPages={records.totalPages}
        totalCount={records.totalCount}
        onPage={setRecordPage}
      />
    </>
  );

  const ruleEntry = ruleCopy?.templates.find((item) => item.id === ruleTemplate) ?? null;
  const ruleTitle = ruleEntry ? titleOf(ruleEntry.id) : "";
  const ruleDirty = ruleCopy !== null && JSON.stringify(ruleCopy) !== ruleBaseline;
  const detailTask = healthDetailId === null ? null : (tasks.find((item) => item.id === healthDetailId) ?? null);
  const detailSnoozed = detailTask !== null && detailTask.snoozeCount > 0;
  const detailCompleted = detailTask?.status === "completed";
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

      {tab === "health" && healthTab}
      {tab === "manual" && <ManualRemindersTab host={manual} />}
      {tab === "records" && recordsTab}

      {alertText !== "" && (
        <p className="notice error" role="alert">
          {alertText}
        </p>
      )}
      <ActionToast feedback={manualError !== "" ? null : feedback.feedback} onDismiss={clear} />

      <AppDrawer open={drawer === "summary"} title="健康关怀规则" busy={busy} onClose={closeDrawer}>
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
            <button type="button" className="text-button" disabled={busy} onClick={() => openRule(template.id)}>
              编辑
            </button>
          </div>
        ))}
      </AppDrawer>

      <AppDrawer
        open={drawer === "rule"}
        title={`${ruleTitle || "健康关怀"} · 规则`}
        busy={busy}
        dirty={ruleDirty}
        onClose={closeDrawer}
        footer={
          <button type="submit" form={RULE_FORM_ID} className="button primary" disabled={busy || !ruleDirty}>
            {busy ? "保存中…" : "保存规则"}
          </button>
        }
      >
        {ruleEntry && (
          <form id={RULE_FORM_ID} className="health-rule-form" onSubmit={submitRule} noValidate>
            <fieldset disabled={busy}>
              <div className="rule-identity">
                <span className={`task-art-box ${ruleEntry.id}`}>
                  <TaskIllustration templateId={ruleEntry.id} />
                </span>
                <strong>{ruleTitle}</strong>
              </div>
              <div className="setting-row">
                <span>启用这项陪伴</span>
                <AppSwitch
                  checked={ruleEntry.enabled}
                  label={`启用${ruleTitle}`}
                  onChange={(enabled) => changeRule({ enabled })}
                />
              </div>
              {ruleEntry.id === "lunch" ? (
                <label className="field">
                  午餐提醒时间
                  <input
                    type="time"
                    required
                    value={ruleEntry.time ?? ""}
                    onChange={(event) => changeRule({ time: event.target.value })}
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
                    value={ruleEntry.intervalMinutes ?? ""}
                    onChange={(event) =>
                      changeRule({ intervalMinutes: event.target.value === "" ? null : Number(event.target.value) })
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

      <AppDrawer open={drawer === "health-detail"} title="健康关怀记录" busy={busy} onClose={closeDrawer}>
        {detailTask && controlData && (
          <>
            <div className="daily-record-detail">
              <span className={`task-art-box ${detailTask.templateId}`}>
                <TaskIllustration templateId={detailTask.templateId} />
              </span>
              <h3>{detailTask.title}</h3>
              <p>{detailTask.description}</p>
              <dl>
                <dt>原计划时间</dt>
                <dd>{formatZonedDateTime(detailTask.dueAt, zone)}</dd>
                <dt>状态</dt>
                <dd>{taskStatusText(detailTask, clock)}</dd>
                <dt>{detailSnoozed ? "推迟后有效期" : "完成有效期"}</dt>
                <dd>
                  {formatZonedDateTime(detailTask.availableAt, zone)} —{" "}
                  {formatZonedDateTime(detailTask.expiresAt, zone)}
                </dd>
                {detailSnoozed && (
                  <>
                    <dt>推迟次数</dt>
                    <dd>已推迟1次，不能再次推迟</dd>
                  </>
                )}
                <dt>{detailCompleted ? "本次获得" : "基础小奖励"}</dt>
                <dd>✦ {formatMoney(detailCompleted ? detailTask.awardedMinor : detailTask.rewardMinor)}</dd>
              </dl>
            </div>
            <TaskControlGroup
              task={detailTask}
              data={controlData}
              busyKey={busyKey}
              onAction={runTaskAction}
              onEdit={() => openRule(detailTask.templateId)}
              expanded
            />
          </>
        )}
        {pageError !== "" && <p className="error-text">{pageError}</p>}
      </AppDrawer>

      <ManualReminderDrawers host={manual} now={clock} />
    </section>
  );
}

/** The local "HH:MM" of an instant text in the zone; empty when the zone is unknown. */
function zonedClock(value: string, zone: string): string {
  try {
    return localMinuteText(value, zone).slice(-5);
  } catch {
    return "";
  }
}
