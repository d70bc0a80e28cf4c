// The closet studio: browse the catalogue, try anything on the pet at once, buy, claim, wear and
// take off, switch characters, and open the coin ledger. Every rule lives in the back end; the page
// sends one command per action and shows the back end's refusals as they are.
import { memo, useEffect, useLayoutEffect, useMemo, useReducer, useRef, useState } from "react";
import { client } from "../client";
import { ActionToast, AppDrawer, AppIcon, PageTooltip, paginate, refocusIfLost } from "../controls";
import { formatMoney } from "../format";
import { defaultEquipment, normalizeCharacterId } from "../pet";
import { ActiveFilterChips, CatalogueTabs, FilterTrigger, OwnedSwitch, SearchBox, SlotRail } from "./BrowseControls";
import { browse, initialBrowsing, type ClosetMode } from "./browsing";
import { CatalogueStrip } from "./CatalogueStrip";
import { activeChips, listCatalogue, ownershipMap } from "./catalogue";
import { FilterDrawer } from "./FilterDrawer";
import type { FooterButton } from "./footer";
import { InfoPanel } from "./InfoPanel";
import { characterName } from "./labels";
import { findItem, statusById, type CatalogItem, type OutfitSlot, type Snapshot } from "./model";
import { isItemWorn, isOutfitSlot, previewOutfit } from "./outfit";
import { PetStage } from "./PetStage";
import { PurchaseConfirm, type PurchaseQuote } from "./PurchaseConfirm";
import { payloadKey } from "./actionPayloads";
import { useCloset } from "./useCloset";
import { WalletLedger } from "./WalletLedger";
import "./ClosetStudio.css";

export interface ClosetStudioProps {
  snapshot: Snapshot;
  catalog: CatalogItem[];
  mode: ClosetMode;
  onMode: (mode: ClosetMode) => void;
  onUpdate: (snapshot: Snapshot) => void;
}

// The shell renders every second for its clock; the closet only when its own inputs change.
export const ClosetStudio = memo(function ClosetStudio({
  snapshot: shellSnapshot,
  catalog: catalogue,
  mode,
  onMode,
  onUpdate,
}: ClosetStudioProps) {
  const closet = useCloset(shellSnapshot, onUpdate);
  const { status, loading, busy, actionMessage, feedback } = closet;
  // The status's own snapshot is the newer one while a status is held.
  const snapshot = status ? status.snapshot : shellSnapshot;
  const active = snapshot.activeCharacterId;

  const [browsing, dispatch] = useReducer(browse, mode, initialBrowsing);
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const [quote, setQuote] = useState<PurchaseQuote | null>(null);
  const [ledgerOpen, setLedgerOpen] = useState(mode === "ledger");

  // Mode changes from the shell's navigation reset the browsing state; "ledger" opens the drawer.
  const shownMode = useRef(mode);
  useEffect(() => {
    if (shownMode.current === mode) return;
    shownMode.current = mode;
    dispatch({ type: "mode", mode });
    if (mode === "ledger") setLedgerOpen(true);
  }, [mode]);

  // Once in the page's life: the first single bought with coins is tried on.
  const initialSelectionDone = useRef(false);
  useEffect(() => {
    if (initialSelectionDone.current || catalogue.length === 0) return;
    initialSelectionDone.current = true;
    const first = catalogue.find((item) => item.kind === "single" && item.acquisition === "coin");
    if (first) setSelectedId(first.id);
  }, [catalogue]);

  const statuses = useMemo(() => statusById(status), [status]);
  const owned = useMemo(() => ownershipMap(status), [status]);
  const listed = listCatalogue(catalogue, browsing.kind, browsing.filters, owned, browsing.search);
  const slice = paginate(listed, browsing.page);
  const pendingCount = browsing.drawerOpen
    ? listCatalogue(catalogue, browsing.kind, browsing.pending, owned, browsing.search).length
    : 0;

  // A list that shrank under the shown page (a bought entry under "未拥有") keeps its last page.
  useEffect(() => {
    if (status !== null && !loading && browsing.page !== slice.page) dispatch({ type: "page", page: slice.page });
  }, [status, loading, browsing.page, slice.page]);

  // A press of the footer's button disables it while its step runs, or puts the purchase
  // confirmation over it, whose focus return finds it disabled once the entry is worn. When the step
  // has ended and the focus fell to the document, it lands on the footer's button if that can take
  // it, else on the entry's card in the strip (or the strip's first card when a filter took it away).
  const studio = useRef<HTMLElement>(null);
  const landAfterStep = useRef(false);
  useLayoutEffect(() => {
    if (busy || quote !== null || !landAfterStep.current) return;
    landAfterStep.current = false;
    const root = studio.current;
    refocusIfLost(
      root?.querySelector<HTMLElement>(".closet-preview-footer .button:not(:disabled)") ??
        root?.querySelector<HTMLElement>('.closet-product-select[aria-pressed="true"]:not(:disabled)') ??
        root?.querySelector<HTMLElement>(".closet-product-select:not(:disabled)"),
    );
  }, [busy, quote]);

  const selected = findItem(catalogue, selectedId);
  const selectedStatus = selected ? statuses.get(selected.id) : undefined;
  const preview = previewOutfit(selected, catalogue, snapshot, defaultEquipment);

  const select = (id: string) => {
    if (closet.inFlight()) return;
    setSelectedId(id);
    closet.clearMessage();
    feedback.clear();
  };

  const switchCharacter = (characterId: string) => {
    if (snapshot.ownedCharacterIds.includes(characterId)) {
      if (characterId === active) return;
      const name = characterName(characterId);
      void closet.run(
        payloadKey.character(characterId),
        (requestId) => client.switchCharacter(characterId, requestId),
        `${snapshot.settings.petName}已切换为${name}`,
        () => {
          if (browsing.kind === "character" || selected?.kind === "character")
            setSelectedId(`character.${characterId}`);
        },
      );
      return;
    }
    const entry = catalogue.find((item) => item.kind === "character" && item.characterId === characterId);
    if (!entry) return;
    dispatch({ type: "show-character" });
    select(entry.id);
  };

  const wear = (item: CatalogItem) => {
    const itemStatus = statuses.get(item.id);
    if (!itemStatus?.owned || !itemStatus.compatible || isItemWorn(item, catalogue, snapshot.equipment, active)) return;
    if (item.kind === "character") {
      switchCharacter(normalizeCharacterId(item.characterId));
      return;
    }
    const key = payloadKey.equip(active, item.id);
    const text = `已换上${item.name}`;
    if (item.kind === "set") {
      void closet.run(key, (requestId) => client.equipSet(item.id, requestId, active), text);
    } else if (isOutfitSlot(item.slot)) {
      const slot = item.slot;
      void closet.run(key, (requestId) => client.equipItem(slot, item.id, requestId, active), text);
    }
  };

  const press = (button: FooterButton) => {
    if (!selected) return;
    landAfterStep.current = true;
    const press = button.press;
    if (press.kind === "switch") switchCharacter(press.characterId);
    else if (press.kind === "wear") wear(selected);
    else if (press.kind === "claim" && selectedStatus?.claimable) {
      void closet.run(
        payloadKey.claim(active, selected.id),
        (requestId) => client.claimItem(selected.id, requestId, false, active),
        `已领取${selected.name}`,
      );
    } else if (press.kind === "purchase" && selectedStatus) {
      setQuote({
        itemId: selected.id,
        name: selected.name,
        priceMinor: selectedStatus.priceMinor,
        characterId: active,
        missingComponentIds: [...selectedStatus.missingComponentIds],
      });
    }
  };

  const confirmPurchase = () => {
    if (!quote) return;
    const { itemId, priceMinor, characterId, name } = quote;
    void closet
      .run(
        payloadKey.purchase(characterId, itemId, priceMinor),
        (requestId) => client.purchaseItem(itemId, requestId, true, priceMinor, characterId),
        `已购买并穿戴${name}`,
      )
      .then((done) => {
        if (done) setQuote(null);
      });
  };

  const takeOff = (slot: OutfitSlot) => {
    void closet.run(
      payloadKey.unequip(active, slot),
      // The base skin is never taken off: "taking off" the skin puts the base skin back.
      (requestId) => client.equipItem(slot, slot === "skin" ? "skin.lilac" : null, requestId, active),
      "穿搭已更新",
    );
  };

  const undo = () => {
    if (closet.inFlight() || !preview.changed) return;
    setSelectedId(null);
    closet.clearMessage();
    feedback.clear();
  };

  const chips = activeChips(browsing.filters);
  const resetKey = JSON.stringify([browsing.kind, browsing.filters, browsing.search]);
  const wheelOff = busy || loading || browsing.drawerOpen || ledgerOpen || quote !== null;

  return (
    <section ref={studio} className="page-content closet-workbench closet-studio" aria-label="桌宠装扮">
      <header className="workspace-toolbar studio-toolbar">
        <CatalogueTabs
          kind={browsing.kind}
          busy={busy}
          onTab={(kind) => {
            dispatch({ type: "tab", kind });
            closet.clearMessage();
          }}
        />
        <SearchBox text={browsing.search} busy={busy} dispatch={dispatch} />
        <OwnedSwitch filters={browsing.filters} busy={busy} dispatch={dispatch} />
        <FilterTrigger count={chips.length} open={browsing.drawerOpen} busy={busy} dispatch={dispatch} />
        <div className="closet-toolbar-actions">
          <PageTooltip text="查看装扮币记录" placement="below">
            <button
              type="button"
              className="closet-balance"
              aria-label="查看装扮币记录"
              onClick={() => setLedgerOpen(true)}
            >
              <AppIcon name="coin" className="closet-coin" size={16} />
              <strong>{formatMoney(snapshot.wallet.balanceMinor)}</strong>
              装扮币
            </button>
          </PageTooltip>
          <button
            type="button"
            className={`studio-icon-button${busy || loading ? " is-busy" : ""}`}
            aria-label="刷新装扮目录"
            title="刷新装扮目录"
            disabled={busy || loading}
            onClick={closet.refresh}
          >
            <AppIcon name="refresh" size={17} />
          </button>
        </div>
      </header>
      {closet.loadFailure !== "" && (
        <div className="notice error studio-notice" role="alert">
          <span>{closet.loadFailure}</span>
          <button type="button" className="text-button" disabled={busy || loading} onClick={closet.refresh}>
            重试
          </button>
        </div>
      )}
      <ActiveFilterChips chips={chips} busy={busy} dispatch={dispatch} />
      <div className="studio-workspace">
        <section
          className={`studio-stage-layout${browsing.kind === "single" ? "" : " without-slots"}`}
          aria-label="常驻试穿预览"
        >
          {browsing.kind === "single" && <SlotRail slot={browsing.filters.slot} busy={busy} dispatch={dispatch} />}
          <PetStage
            petName={snapshot.settings.petName}
            preview={preview}
            selected={selected}
            busy={busy}
            onUndo={undo}
          />
          <InfoPanel
            selected={selected}
            status={selectedStatus}
            catalogue={catalogue}
            snapshot={snapshot}
            busy={busy}
            actionMessage={actionMessage}
            onPress={press}
            onTakeOff={takeOff}
          />
        </section>
        <CatalogueStrip
          kind={browsing.kind}
          slot={browsing.filters.slot}
          slice={slice}
          catalogue={catalogue}
          statuses={statuses}
          snapshot={snapshot}
          selectedId={selected ? selected.id : null}
          busy={busy}
          loading={loading}
          wheelOff={wheelOff}
          resetKey={resetKey}
          onPage={(page) => dispatch({ type: "page", page })}
          onSelect={select}
          onClearFilters={() => dispatch({ type: "clear-all" })}
        />
      </div>
      <FilterDrawer browsing={browsing} pendingCount={pendingCount} busy={busy} loading={loading} dispatch={dispatch} />
      <ActionToast feedback={feedback.feedback} onDismiss={feedback.clear} />
      <PurchaseConfirm
        quote={quote}
        catalogue={catalogue}
        busy={busy}
        actionMessage={actionMessage}
        onConfirm={confirmPurchase}
        onCancel={() => setQuote(null)}
      />
      <AppDrawer
        open={ledgerOpen}
        title="装扮币记录"
        onClose={() => setLedgerOpen(false)}
        onAfterClose={() => {
          if (shownMode.current === "ledger") onMode("shop");
        }}
      >
        <WalletLedger snapshot={snapshot} />
      </AppDrawer>
    </section>
  );
});
