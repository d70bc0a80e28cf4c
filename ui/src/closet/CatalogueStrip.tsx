// The catalogue under the stage: a header with the count and the pager, and the film strip of four
// cards. Wheel gestures over it flip its pages.
import { useRef, type KeyboardEvent } from "react";
import { AppIcon } from "../controls";
import { defaultEquipment, PetArt } from "../pet";
import { rovingIndex } from "./browsing";
import type { PageSlice } from "../controls";
import { labelOf, rarityLabels, slotLabels } from "./labels";
import { formatMoney } from "../format";
import type { CatalogItem, CatalogKind, Snapshot, CollectionItemStatus } from "./model";
import { cardArt, isItemWorn } from "./outfit";
import { useWheelPaging } from "./useWheelPaging";
import "./CatalogueStrip.css";

export interface CatalogueStripProps {
  kind: CatalogKind;
  slot: string;
  slice: PageSlice<CatalogItem>;
  catalogue: readonly CatalogItem[];
  statuses: ReadonlyMap<string, CollectionItemStatus>;
  snapshot: Snapshot;
  selectedId: string | null;
  busy: boolean;
  loading: boolean;
  wheelOff: boolean;
  resetKey: string;
  onPage: (page: number) => void;
  onSelect: (id: string) => void;
  onClearFilters: () => void;
}

function title(kind: CatalogKind, slot: string): string {
  if (kind === "character") return "角色";
  if (kind === "set") return "套装";
  return slot === "all" ? "全部单件" : labelOf(slotLabels, slot);
}

function PriceLine({ item, status, worn }: { item: CatalogItem; status?: CollectionItemStatus; worn: boolean }) {
  if (!status) return <span>读取中</span>;
  if (status.owned) {
    return worn ? <span className="studio-item-owned">{item.kind === "character" ? "陪伴中" : "穿戴中"}</span> : null;
  }
  if (item.acquisition === "coin") {
    return (
      <strong>
        <AppIcon name="coin" className="closet-coin" size={11} />
        {formatMoney(status.priceMinor)}
      </strong>
    );
  }
  if (item.acquisition === "condition") {
    return status.claimable ? <span className="ready">达标可领取</span> : <span>陪伴解锁</span>;
  }
  return <span>直接可用</span>;
}

function ProductCard({
  item,
  props,
  onKeyDown,
  register,
}: {
  item: CatalogItem;
  props: CatalogueStripProps;
  onKeyDown: (event: KeyboardEvent<HTMLButtonElement>) => void;
  register: (element: HTMLButtonElement | null) => void;
}) {
  const { catalogue, snapshot, statuses, selectedId, busy } = props;
  const status = statuses.get(item.id);
  const selected = item.id === selectedId;
  const art = cardArt(item, catalogue, snapshot, defaultEquipment);
  const worn = isItemWorn(item, catalogue, snapshot.equipment, snapshot.activeCharacterId);
  const elsewhere = item.kind !== "character" && status !== undefined && !status.compatible;
  return (
    <article className={`closet-product ${item.seriesId}${selected ? " selected" : ""}`}>
      <button
        ref={register}
        type="button"
        className="closet-product-select"
        disabled={busy}
        aria-pressed={selected}
        aria-label={`试穿${item.name}${elsewhere ? "，将预览其他角色" : ""}`}
        onClick={() => props.onSelect(item.id)}
        onKeyDown={onKeyDown}
      />
      <div className="closet-product-art">
        <PetArt characterId={art.characterId} equipment={art.equipment} label={item.name} detail="compact" />
        {selected && (
          <span className="studio-selected-mark" aria-hidden="true">
            <AppIcon name="check" size={11} />
          </span>
        )}
        {status?.owned && (
          <span className="closet-owned">
            <AppIcon name="check" size={11} />
            已拥有
          </span>
        )}
        {item.kind === "set" && <span className="closet-set-count">{item.componentIds.length} 件套</span>}
      </div>
      <div className="closet-product-copy">
        <h3 title={item.name}>{item.name}</h3>
        <div className="closet-product-bottom">
          <span className={`closet-rarity ${item.rarity}`}>{labelOf(rarityLabels, item.rarity)}</span>
          <PriceLine item={item} status={status} worn={worn} />
        </div>
      </div>
    </article>
  );
}

export function CatalogueStrip(props: CatalogueStripProps) {
  const { kind, slot, slice, busy, loading } = props;
  const section = useRef<HTMLElement>(null);
  const buttons = useRef<(HTMLButtonElement | null)[]>([]);

  useWheelPaging(section, {
    page: slice.page,
    totalPages: slice.totalPages,
    disabled: props.wheelOff,
    resetKey: props.resetKey,
    onPageChange: props.onPage,
  });

  const onCardKey = (event: KeyboardEvent<HTMLButtonElement>, index: number) => {
    const next = rovingIndex(event.key, index, slice.items.length, false);
    if (next === null) return;
    event.preventDefault();
    const target = slice.items[next];
    if (target) props.onSelect(target.id);
    buttons.current[next]?.focus();
  };

  const empty = slice.totalCount === 0;
  return (
    <section
      ref={section}
      className="closet-catalog studio-catalog"
      aria-label="分页装扮目录"
      title="在此滚动鼠标可翻页"
    >
      <header className="studio-catalog-header">
        <div className="studio-catalog-title">
          <strong>{title(kind, slot)}</strong>
          <span>共 {slice.totalCount} 款</span>
        </div>
        <nav className="studio-pagination" aria-label="装扮分页">
          <button
            type="button"
            className="studio-icon-button"
            aria-label="上一页装扮"
            title="上一页"
            disabled={busy || slice.page <= 1}
            onClick={() => props.onPage(slice.page - 1)}
          >
            <AppIcon name="chevron-left" size={16} />
          </button>
          <span className="studio-page-number" aria-live="polite">
            {empty ? "暂无结果" : `${slice.page} / ${slice.totalPages} 页`}
          </span>
          <button
            type="button"
            className="studio-icon-button"
            aria-label="下一页装扮"
            title="下一页"
            disabled={busy || slice.page >= slice.totalPages}
            onClick={() => props.onPage(slice.page + 1)}
          >
            <AppIcon name="chevron-right" size={16} />
          </button>
        </nav>
      </header>
      <div className="closet-product-grid studio-filmstrip" role="group" aria-label="本页装扮">
        {empty ? (
          <div className="closet-empty">
            <AppIcon name="search" size={22} />
            {loading ? (
              <h3>正在打开衣橱…</h3>
            ) : (
              <>
                <h3>没有符合条件的装扮</h3>
                <button type="button" className="text-button" disabled={busy} onClick={props.onClearFilters}>
                  清除筛选
                </button>
              </>
            )}
          </div>
        ) : (
          slice.items.map((item, index) => (
            <ProductCard
              key={item.id}
              item={item}
              props={props}
              register={(element) => {
                buttons.current[index] = element;
              }}
              onKeyDown={(event) => onCardKey(event, index)}
            />
          ))
        )}
      </div>
    </section>
  );
}
