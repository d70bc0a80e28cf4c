// Today's records on the daily page: care occurrences and the user's reminders of the day, filtered
// by status and source and paged by five. The filters start afresh each time the tab is shown.
import { useEffect, useState } from "react";
import type { DailyTask, ManualReminder } from "../client/wire";
import { FilterChips, paginate, Pager } from "../controls";
import { localMinuteText } from "../manualreminders";
import {
  RECORDS_PER_PAGE,
  recordStatusWords,
  todayRecords,
  type RecordSourceFilter,
  type RecordStatusFilter,
  type TodayRecord,
} from "./careTasks";

const statusFilters: readonly { value: RecordStatusFilter; label: string }[] = [
  { value: "all", label: "全部" },
  { value: "completed", label: "已完成" },
  { value: "pending", label: "待处理" },
  { value: "cancelled", label: "已取消" },
  { value: "expired", label: "已过期" },
];
const recordMarks: Record<string, string> = { completed: "✓", cancelled: "−" };

export interface RecordsTabProps {
  tasks: readonly DailyTask[];
  reminders: readonly ManualReminder[];
  /** Today's local date, "YYYY-MM-DD"; a new day starts the records on their first page. */
  today: string;
  zone: string;
  onOpen: (record: TodayRecord) => void;
}

export function RecordsTab({ tasks, reminders, today, zone, onOpen }: RecordsTabProps) {
  const [status, setStatus] = useState<RecordStatusFilter>("all");
  const [source, setSource] = useState<RecordSourceFilter>("all");
  const [page, setPage] = useState(1);
  useEffect(() => setPage(1), [today]);

  const records = paginate(todayRecords(tasks, reminders, today, zone, status, source), page, RECORDS_PER_PAGE);

  return (
    <>
      <FilterChips
        className="daily-record-filters"
        label="筛选今日记录"
        options={statusFilters}
        value={status}
        onChange={(value) => {
          setStatus(value);
          setPage(1);
        }}
      >
        <select
          className="record-source-filter"
          aria-label="记录来源"
          value={source}
          onChange={(event) => {
            setSource(event.target.value as RecordSourceFilter);
            setPage(1);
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
            <button key={record.id} type="button" className="daily-record-row" onClick={() => onOpen(record)}>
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
        onPage={setPage}
      />
    </>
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
