// One care occurrence of today's records, with its times, its reward and all of its actions.
import type { DailyTask, DailyTasks } from "../client/wire";
import { TaskIllustration } from "../care/TaskIllustration";
import { AppDrawer } from "../controls";
import { formatMoney } from "../format";
import { formatZonedDateTime } from "../manualreminders";
import { taskStatusText, type Task, type TaskAction } from "./careTasks";
import { TaskControlGroup } from "./TaskControlGroup";

export interface HealthDetailDrawerProps {
  open: boolean;
  task: DailyTask | null;
  /** The daily tasks with `now` moved on to the page clock. */
  data: DailyTasks | null;
  clock: number;
  zone: string;
  busyKey: string | null;
  pageError: string;
  onAction: (task: Task, action: TaskAction) => Promise<boolean>;
  onEditRule: (templateId: string) => void;
  onClose: () => void;
}

export function HealthDetailDrawer({
  open,
  task,
  data,
  clock,
  zone,
  busyKey,
  pageError,
  onAction,
  onEditRule,
  onClose,
}: HealthDetailDrawerProps) {
  const snoozed = task !== null && task.snoozeCount > 0;
  const completed = task?.status === "completed";
  return (
    <AppDrawer open={open} title="健康关怀记录" busy={busyKey !== null} onClose={onClose}>
      {task && data && (
        <>
          <div className="daily-record-detail">
            <span className={`task-art-box ${task.templateId}`}>
              <TaskIllustration templateId={task.templateId} />
            </span>
            <h3>{task.title}</h3>
            <p>{task.description}</p>
            <dl>
              <dt>原计划时间</dt>
              <dd>{formatZonedDateTime(task.dueAt, zone)}</dd>
              <dt>状态</dt>
              <dd>{taskStatusText(task, clock)}</dd>
              <dt>{snoozed ? "推迟后有效期" : "完成有效期"}</dt>
              <dd>
                {formatZonedDateTime(task.availableAt, zone)} — {formatZonedDateTime(task.expiresAt, zone)}
              </dd>
              {snoozed && (
                <>
                  <dt>推迟次数</dt>
                  <dd>已推迟1次，不能再次推迟</dd>
                </>
              )}
              <dt>{completed ? "本次获得" : "基础小奖励"}</dt>
              <dd>✦ {formatMoney(completed ? task.awardedMinor : task.rewardMinor)}</dd>
            </dl>
          </div>
          <TaskControlGroup
            task={task}
            data={data}
            busyKey={busyKey}
            onAction={onAction}
            onEdit={() => onEditRule(task.templateId)}
            expanded
          />
        </>
      )}
      {pageError !== "" && <p className="error-text">{pageError}</p>}
    </AppDrawer>
  );
}
