// The toolbar's browsing controls (tabs, search, owned switch, filter trigger), the row of applied
// filter chips and the slot rail of the single-item tab.
import { useRef, type KeyboardEvent } from "react";
import { AppIcon } from "../controls";
import { rovingIndex, type BrowsingEvent } from "./browsing";
import type { ClosetFilters, FilterChip } from "./catalogue";
import { slotLabels, tabLabels } from "./labels";
import type { CatalogKind } from "./model";
import "./BrowseControls.css";

type Dispatch = (event: BrowsingEvent) => void;

export function CatalogueTabs({
  kind,
  busy,
  onTab,
}: {
  kind: CatalogKind;
  busy: boolean;
  onTab: (kind: CatalogKind) => void;
}) {
  const buttons = useRef<(HTMLButtonElement | null)[]>([]);
  const onKeyDown = (event: KeyboardEvent<HTMLButtonElement>, index: number) => {
    const next = rovingIndex(event.key, index, tabLabels.length, true);
    if (next === null) return;
    event.preventDefault();
    onTab(tabLabels[next]![0]);
    buttons.current[next]?.focus();
  };
  return (
    <div className="closet-tabs" role="tablist" aria-label="目录类型">
      {tabLabels.map(([value, label], index) => (
        <button
          key={value}
          ref={(element) => {
            buttons.current[index] = element;
          }}
          type="button"
          role="tab"
          aria-selected={value === kind}
          tabIndex={value === kind ? 0 : -1}
          disabled={busy}
          onClick={() => onTab(value)}
          onKeyDown={(event) => onKeyDown(event, index)}
        >
          {label}
        </button>
      ))}
    </div>
  );
}

export function SearchBox({ text, busy, dispatch }: { text: string; busy: boolean; dispatch: Dispatch }) {
  const input = useRef<HTMLInputElement>(null);
  return (
    <div className="studio-search">
      <AppIcon name="search" size={16} />
      <input
        ref={input}
        type="search"
        aria-label="搜索装扮"
        placeholder="搜索装扮"
        value={text}
        disabled={busy}
        onChange={(event) => dispatch({ type: "search", text: event.target.value })}
      />
      {text !== "" && (
        <button
          type="button"
          className="studio-search-clear"
          aria-label="清空搜索"
          disabled={busy}
          onClick={() => {
            dispatch({ type: "search", text: "" });
            input.current?.focus({ preventScroll: true });
          }}
        >
          <AppIcon name="close" size={14} />
        </button>
      )}
    </div>
  );
}

export function OwnedSwitch({
  filters,
  busy,
  dispatch,
}: {
  filters: ClosetFilters;
  busy: boolean;
  dispatch: Dispatch;
}) {
  return (
    <label className="studio-owned">
      <input
        type="checkbox"
        role="switch"
        aria-label="只看已拥有"
        checked={filters.ownership === "owned"}
        disabled={busy}
        onChange={(event) => dispatch({ type: "owned", on: event.target.checked })}
      />
      <span className="studio-switch-track" aria-hidden="true" />
      已拥有
    </label>
  );
}

export function FilterTrigger({
  count,
  open,
  busy,
  dispatch,
}: {
  count: number;
  open: boolean;
  busy: boolean;
  dispatch: Dispatch;
}) {
  return (
    <button
      type="button"
      className="studio-filter-trigger"
      disabled={busy}
      aria-haspopup="dialog"
      aria-expanded={open}
      onClick={() => dispatch({ type: "open-drawer" })}
    >
      <AppIcon name="filter" size={16} />
      筛选
      {count > 0 && <b>{count}</b>}
    </button>
  );
}

export function ActiveFilterChips({
  chips,
  busy,
  dispatch,
}: {
  chips: FilterChip[];
  busy: boolean;
  dispatch: Dispatch;
}) {
  if (chips.length === 0) return null;
  return (
    <div className="studio-active-filters" aria-label="已应用筛选">
      {chips.map((chip) => (
        <button
          key={chip.field}
          type="button"
          className="studio-chip"
          aria-label={chip.ariaLabel}
          disabled={busy}
          onClick={() => dispatch({ type: "clear-chip", field: chip.field })}
        >
          {chip.label}
          <AppIcon name="close" size={13} />
        </button>
      ))}
      <button type="button" className="text-button" disabled={busy} onClick={() => dispatch({ type: "clear-all" })}>
        清除全部
      </button>
    </div>
  );
}

const railEntries: ReadonlyArray<readonly [string, string, string]> = [
  ["all", "全部", "全部部件"],
  ...slotLabels.map(([slot, label]) => [slot, label, label] as const),
];

export function SlotRail({ slot, busy, dispatch }: { slot: string; busy: boolean; dispatch: Dispatch }) {
  return (
    <nav className="studio-slots" aria-label="装扮部件">
      {railEntries.map(([value, word, name]) => (
        <button
          key={value}
          type="button"
          title={name}
          aria-label={name}
          aria-pressed={value === slot}
          disabled={busy}
          onClick={() => dispatch({ type: "slot", slot: value })}
        >
          <AppIcon name={value} size={20} />
          <span>{word}</span>
        </button>
      ))}
    </nav>
  );
}
