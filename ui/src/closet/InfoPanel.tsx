// The information panel: what the selected entry is and how to get it, the current outfit with its
// take-off buttons, and the footer with the price and the one action button.
import { AppIcon } from "../controls";
import { acquisitionText, conditionView, fitText, partNames } from "./details";
import { footerButton, priceBlock, type FooterButton, type FooterContext } from "./footer";
import { characterName, labelOf, rarityLabels, seriesLabels, slotLabels } from "./labels";
import { findItem, type CatalogItem, type Snapshot, type CollectionItemStatus, type OutfitSlot } from "./model";
import "./InfoPanel.css";

export interface InfoPanelProps {
  selected: CatalogItem | undefined;
  status: CollectionItemStatus | undefined;
  catalogue: readonly CatalogItem[];
  snapshot: Snapshot;
  busy: boolean;
  actionMessage: string;
  onPress: (button: FooterButton) => void;
  onTakeOff: (slot: OutfitSlot) => void;
}

function EntryDetails({
  item,
  status,
  catalogue,
}: Pick<InfoPanelProps, "status" | "catalogue"> & { item: CatalogItem }) {
  const condition = conditionView(item, status);
  return (
    <>
      <div className="closet-labels">
        <span className={`closet-rarity ${item.rarity}`}>{labelOf(rarityLabels, item.rarity)}</span>
        <span className={`closet-series ${item.seriesId}`}>{labelOf(seriesLabels, item.seriesId)}</span>
        {status?.owned && <span className="owned">已拥有</span>}
      </div>
      <h2>{item.name}</h2>
      <p className="studio-item-description">{item.description}</p>
      {condition && (
        <div className="closet-condition">
          <span>{condition.text}</span>
          <strong>
            {condition.progress} / {condition.target}
          </strong>
          <div className="progress-track">
            <i style={{ width: `${condition.percent}%` }} />
          </div>
        </div>
      )}
      {/* Closed again for each newly selected entry: the key gives each entry its own element. */}
      <details className="shop-preview-details" key={item.id}>
        <summary>
          装扮详情
          <AppIcon name="chevron-down" size={16} />
        </summary>
        <dl>
          <dt>角色适配</dt>
          <dd>{fitText(item)}</dd>
          <dt>获取方式</dt>
          <dd>{acquisitionText(item)}</dd>
        </dl>
        {item.kind === "set" && (
          <>
            <div className="closet-parts">
              {partNames(item.componentIds, catalogue, status).map((name) => (
                <span key={name}>{name}</span>
              ))}
            </div>
            <p>
              {item.acquisition === "condition"
                ? "已拥有的部件会自动略过，只补齐缺少的部分。"
                : `只购买缺少的部件，按单件合计的${item.discountPercent}%计价。`}
            </p>
          </>
        )}
        {item.acquisition === "condition" && (
          <p>
            {item.unlockCondition?.kind === "qualified_days"
              ? "一天内有效完成喝水、午餐、活动各至少1次。"
              : "休息日跳过，不中断连续记录；工作日未达标才重新计算。"}
            只解锁角色或装扮，不额外发放币或成长。
          </p>
        )}
        {item.rarity === "limited" && <p>限定是收藏等级与系列标记，当前没有限时停售安排。</p>}
      </details>
    </>
  );
}

function CurrentOutfit({
  catalogue,
  snapshot,
  busy,
  onTakeOff,
}: Pick<InfoPanelProps, "catalogue" | "snapshot" | "busy" | "onTakeOff">) {
  return (
    // Open at first: it holds the take-off buttons and fills the panel before anything is chosen.
    <details className="shop-preview-details shop-current-outfit" open>
      <summary>
        当前穿戴 · {characterName(snapshot.activeCharacterId)}
        <AppIcon name="chevron-down" size={16} />
      </summary>
      <ul className="closet-current-parts">
        {slotLabels.map(([slot, label]) => {
          const worn = snapshot.equipment[slot];
          const blocked = busy || worn === null || (slot === "skin" && worn === "skin.lilac");
          return (
            <li key={slot}>
              <span>{label}</span>
              <strong>{findItem(catalogue, worn)?.name ?? "未穿戴"}</strong>
              <button type="button" className="text-button" disabled={blocked} onClick={() => onTakeOff(slot)}>
                {slot === "skin" ? "恢复" : "卸下"}
              </button>
            </li>
          );
        })}
      </ul>
    </details>
  );
}

function Footer({ selected, status, catalogue, snapshot, busy, actionMessage, onPress }: InfoPanelProps) {
  const context: FooterContext = { catalogue, snapshot, busy };
  const price = selected ? priceBlock(selected, status) : null;
  const action = selected ? footerButton(selected, status, context) : null;
  return (
    <footer className="closet-preview-footer">
      {!selected && (
        <button type="button" className="button secondary" disabled>
          当前穿搭
        </button>
      )}
      {price && (
        <div className="shop-preview-price">
          <span>{price.label}</span>
          <strong>
            <AppIcon name="coin" className="closet-coin" size={16} />
            {price.amount}
            <small>装扮币</small>
          </strong>
        </div>
      )}
      {action && (
        <button
          type="button"
          className={`button ${action.variant}${action.shortfall ? " shop-purchase-shortfall" : ""}`}
          disabled={!action.enabled}
          onClick={() => onPress(action)}
        >
          {action.icon && <AppIcon name={action.icon} size={16} />}
          {action.text}
        </button>
      )}
      {actionMessage !== "" && (
        <p className="error-text" role="alert">
          {actionMessage}
        </p>
      )}
    </footer>
  );
}

export function InfoPanel(props: InfoPanelProps) {
  const { selected, snapshot } = props;
  const petName = snapshot.settings.petName;
  return (
    <aside className="studio-info-panel" aria-label="当前试穿装扮">
      <div className="closet-preview-body shop-preview-body" role="region" aria-label="装扮详情与当前穿戴" tabIndex={0}>
        {selected ? (
          <EntryDetails item={selected} status={props.status} catalogue={props.catalogue} />
        ) : (
          <>
            <h2>{petName}的今日穿搭</h2>
            <p className="shop-preview-hint">从下方挑一件喜欢的装扮，看看上身效果。</p>
          </>
        )}
        <CurrentOutfit {...props} />
      </div>
      <Footer {...props} />
    </aside>
  );
}
