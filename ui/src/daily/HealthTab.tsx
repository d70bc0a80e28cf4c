// The care tab of the daily page: the pet's note with today's care summary, the master switch and
// the rules button, one card per care template with today's current occurrence, and the
// achievement strip.
import type { DailyTasks, Snapshot } from "../client/wire";
import { CareSummary } from "../care/CareSummary";
import { TaskIllustration } from "../care/TaskIllustration";
import { AppSwitch } from "../controls";
import { PetArt } from "../pet";
import {
  cadenceText,
  captionText,
  instant,
  pickTemplateTask,
  rewardsText,
  taskCopy,
  taskStatusText,
  titleOf,
  withClock,
  type Task,
  type TaskAction,
  type TaskTemplate,
} from "./careTasks";
import { TaskControlGroup } from "./TaskControlGroup";

export interface HealthTabProps {
  snapshot: Snapshot;
  data: DailyTasks | null;
  /** The page clock in ms; the cards' labels move on with it between loads. */
  clock: number;
  pageError: string;
  busyKey: string | null;
  onAction: (task: Task, action: TaskAction) => Promise<boolean>;
  onEditRule: (templateId: string) => void;
  onOpenRules: () => void;
  onToggleMaster: (enabled: boolean) => void;
  onRetry: () => void;
  navigate?: (section: string) => void;
}

export function HealthTab({
  snapshot,
  data,
  clock,
  pageError,
  busyKey,
  onAction,
  onEditRule,
  onOpenRules,
  onToggleMaster,
  onRetry,
  navigate,
}: HealthTabProps) {
  const { petName, timezone: zone } = snapshot.settings;
  const { achievements } = snapshot;
  const busy = busyKey !== null;
  const schedule = data?.schedule ?? null;
  const tasks = data?.tasks ?? [];
  const controlData = data ? withClock(data, clock) : null;
  const dataNow = instant(data?.now);

  const card = (template: TaskTemplate) => {
    const task = pickTemplateTask(
      tasks.filter((item) => item.templateId === template.id),
      dataNow,
    );
    const off = schedule?.enabled !== true || !template.enabled;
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
            onAction={onAction}
            onEdit={() => onEditRule(template.id)}
          />
        ) : (
          <button type="button" className="button secondary" disabled={busy} onClick={() => onEditRule(template.id)}>
            编辑规则
          </button>
        )}
        <p className="card-caption">{captionText(task, template.id, zone)}</p>
      </article>
    );
  };

  return (
    <>
      <div className="surface daily-letter-strip">
        <span className="daily-letter-pet">
          <PetArt characterId={snapshot.activeCharacterId} equipment={snapshot.equipment} label={petName} />
        </span>
        <div className="daily-letter-copy">
          <small>来自{petName}的小纸条</small>
          <h2>今天，也给自己一点照顾。</h2>
          <p>喝口水、安排午餐、活动一下，按自己的节奏来。</p>
        </div>
        <CareSummary statistics={data?.statistics ?? null} />
      </div>
      <div className="health-heading">
        <div>
          <h2>健康关怀</h2>
          <p>只管理喝水、午餐与活动；不影响手动和作息提醒。</p>
        </div>
        <div className="button-row">
          <button type="button" className="text-button" disabled={!data || busy} onClick={onOpenRules}>
            关怀规则
          </button>
          <AppSwitch
            checked={schedule?.enabled === true}
            label="健康关怀总开关"
            disabled={!data || busy}
            onChange={onToggleMaster}
          />
        </div>
      </div>
      {!data ? (
        <div className="surface daily-loading">
          <p>{pageError || "正在读取今天的小事项…"}</p>
          <button type="button" className="text-button" onClick={onRetry}>
            重试
          </button>
        </div>
      ) : (
        <>
          {data.notice ? (
            <p className="notice">{data.notice}</p>
          ) : (
            !data.workingDay && <p className="daily-quiet-note">今天休息，没有必须完成的健康事项。手动提醒照常。</p>
          )}
          <div className="daily-task-grid">{data.schedule.templates.map(card)}</div>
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
}
