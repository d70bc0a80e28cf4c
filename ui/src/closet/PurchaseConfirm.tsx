// The purchase confirmation: the quote taken when the purchase button was pressed, unchanged while
// the dialog is open, so that what the user confirms is what is sent.
import { AppIcon, ConfirmDialog } from "../controls";
import { formatMoney } from "../format";
import { partNames } from "./details";
import { characterName } from "./labels";
import { findItem, type CatalogItem } from "./model";
import "./PurchaseConfirm.css";

export interface PurchaseQuote {
  itemId: string;
  name: string;
  priceMinor: string;
  characterId: string;
  missingComponentIds: string[];
}

export interface PurchaseConfirmProps {
  quote: PurchaseQuote | null;
  catalogue: readonly CatalogItem[];
  busy: boolean;
  actionMessage: string;
  onConfirm: () => void;
  onCancel: () => void;
}

export function PurchaseConfirm({ quote, catalogue, busy, actionMessage, onConfirm, onCancel }: PurchaseConfirmProps) {
  const isSet = quote !== null && findItem(catalogue, quote.itemId)?.kind === "set";
  return (
    <ConfirmDialog
      open={quote !== null}
      title="把喜欢的装扮带回家"
      confirmLabel="确认购买并穿戴"
      cancelLabel="再看看"
      busy={busy}
      onConfirm={onConfirm}
      onCancel={onCancel}
    >
      {quote && (
        <>
          <strong>{quote.name}</strong>
          <p className="closet-confirm-price">
            <AppIcon name="coin" className="closet-coin" size={16} /> {formatMoney(quote.priceMinor)} 装扮币
          </p>
          {isSet && <p>本次补齐：{partNames(quote.missingComponentIds, catalogue).join("、")}</p>}
          <p>购买后为当前角色「{characterName(quote.characterId)}」穿戴，不支付真实货币。</p>
          {actionMessage !== "" && (
            <p className="error-text" role="alert">
              {actionMessage}
            </p>
          )}
        </>
      )}
    </ConfirmDialog>
  );
}
