// The pet panel: the pet wearing the try-on, with the undo button above it.
import { AppIcon } from "../controls";
import { PetArt } from "../pet";
import { characterName } from "./labels";
import type { CatalogItem } from "./model";
import type { Preview } from "./outfit";
import "./PetStage.css";

export interface PetStageProps {
  petName: string;
  preview: Preview;
  selected: CatalogItem | undefined;
  busy: boolean;
  onUndo: () => void;
}

export function PetStage({ petName, preview, selected, busy, onUndo }: PetStageProps) {
  const name = characterName(preview.characterId);
  const suffix = preview.changed && selected ? `试穿${selected.name}` : "当前穿搭";
  // A new look fades in: the drawing is replaced whenever the character or the outfit changes.
  const look = `${preview.characterId}|${Object.values(preview.equipment).join("|")}`;
  return (
    <div className="studio-pet-panel">
      <header className="studio-stage-toolbar">
        <strong>{preview.changed ? "试穿效果" : "当前穿搭"}</strong>
        <button
          type="button"
          className="shop-preview-undo"
          disabled={busy || !preview.changed}
          title={preview.changed ? "回到已保存的穿搭" : "当前已是保存的穿搭"}
          onClick={onUndo}
        >
          <AppIcon name="undo" size={16} />
          撤销试穿
        </button>
      </header>
      <div className={`closet-preview-scene shop-preview-stage ${selected?.seriesId ?? "daily"}`}>
        <span className="shop-preview-stage-halo" aria-hidden="true" />
        <div className="studio-pet" key={look}>
          <PetArt
            characterId={preview.characterId}
            equipment={preview.equipment}
            label={`${petName}（角色：${name}）${suffix}`}
            detail="full"
          />
        </div>
        <p className="shop-preview-caption">
          <strong title={`宠物名：${petName}`}>{petName}</strong>
          <span>角色 · {name}</span>
        </p>
      </div>
    </div>
  );
}
