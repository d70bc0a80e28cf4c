// The filter drawer: edits a copy of the applied filters and shows how many entries the copy lists.
import { AppDrawer, AppIcon } from "../controls";
import type { Browsing, BrowsingEvent } from "./browsing";
import { CollectionFilterChoices } from "./CollectionFilterChoices";
import { labelOf, slotLabels, tabLabels } from "./labels";
import "./FilterDrawer.css";

export interface FilterDrawerProps {
  browsing: Browsing;
  pendingCount: number;
  busy: boolean;
  loading: boolean;
  dispatch: (event: BrowsingEvent) => void;
}

function scopeText({ kind, search, filters }: Browsing): string {
  const tab = labelOf(tabLabels, kind);
  if (search !== "") return `${tab} · “${search}”`;
  if (kind === "single" && filters.slot !== "all") return `${tab} · ${labelOf(slotLabels, filters.slot)}`;
  return tab;
}

export function FilterDrawer({ browsing, pendingCount, busy, loading, dispatch }: FilterDrawerProps) {
  return (
    <AppDrawer
      open={browsing.drawerOpen}
      title="筛选装扮"
      className="studio-filter-drawer"
      busy={busy}
      onClose={() => dispatch({ type: "close-drawer" })}
      footer={
        <button type="button" className="button primary" disabled={busy} onClick={() => dispatch({ type: "apply" })}>
          <span aria-live="polite">{loading ? "正在读取…" : `查看 ${pendingCount} 款装扮`}</span>
        </button>
      }
    >
      <div className="studio-filter-reset">
        <span title={browsing.search}>{scopeText(browsing)}</span>
        <button
          type="button"
          className="text-button"
          disabled={busy}
          onClick={() => dispatch({ type: "reset-pending" })}
        >
          <AppIcon name="undo" size={14} />
          重置
        </button>
      </div>
      <CollectionFilterChoices
        value={browsing.pending}
        disabled={busy}
        onChange={(filters) => dispatch({ type: "edit-pending", filters })}
      />
      {!loading && pendingCount === 0 && (
        <p className="studio-filter-match" role="status">
          <AppIcon name="search" size={15} />
          暂无匹配，试试减少筛选条件
        </p>
      )}
    </AppDrawer>
  );
}
