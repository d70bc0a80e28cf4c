import { useId } from "react";
import type { ReactNode } from "react";
import { bluebellLayers, mochiCatLayers, orangeCatLayers, ragdollCatLayers } from "./cats";
import type { CatLayers } from "./cats";
import { characterDisplayName, defaultEquipment, isCatCharacter } from "./characters";
import type { CatCharacterId, Equipment } from "./characters";
import {
  clothesItems,
  faceItems,
  headItems,
  mochiClothesItems,
  MochiScarf,
  NightSparkles,
  StandardScarf,
  wingCapeDrawing,
} from "./items";
import { DogBody, GroundShadow, TolvBody } from "./onePiece";
import { bluebellSkinPalettes, catSkinPalettes, onePiecePalette, rolePaint } from "./palettes";
import "./PetArt.css";

export interface PetArtProps {
  equipment?: Equipment;
  characterId?: string;
  sleeping?: boolean;
  label?: string;
  className?: string;
  detail?: "full" | "compact";
}

type CatTransforms = { head: string; face: string; neck: string | null; clothes: string | null };

// Items are drawn for the one-piece characters; each cat scales them about
// their anchor and moves the anchor onto its own head, face and neck.
export const catItemTransforms: Readonly<Record<CatCharacterId, CatTransforms>> = {
  cat: {
    head: "translate(120 64) scale(.82) translate(-120 -64)",
    face: "translate(120 116) scale(.935) translate(-120 -120)",
    neck: "translate(120 177) scale(.92 .66) translate(-120 -164)",
    clothes: "translate(120 29) scale(.9 .86) translate(-120 0)",
  },
  "cat-mochi": {
    head: "translate(104 103) scale(.67) translate(-120 -64)",
    face: "translate(104 146) scale(.87) translate(-120 -120)",
    neck: null,
    clothes: null,
  },
  "cat-ragdoll": {
    head: "translate(120 63) scale(.82) translate(-120 -64)",
    face: "translate(120.5 112) scale(.92) translate(-120 -120)",
    neck: "translate(120 162) scale(.85 .70) translate(-120 -164)",
    clothes: "translate(120 20) scale(.9 .9) translate(-120 0)",
  },
  "cat-bluebell": {
    head: "translate(120 63) scale(.82) translate(-120 -64)",
    face: "translate(120 109) scale(.935) translate(-120 -120)",
    neck: "translate(120 162) scale(.85 .70) translate(-120 -164)",
    clothes: "translate(120 20) scale(.9 .9) translate(-120 0)",
  },
};

const knownPosterSkins = new Set(["skin.lilac", "skin.peach", "skin.mint", "skin.night"]);

export function moonbudPosterSource(skin: string): string {
  // A skin without a poster of its own shows the natural poster rather than a
  // broken image.
  if (skin === "skin.lilac" || !knownPosterSkins.has(skin)) return "/characters/moonbud/poster.png";
  return `/characters/moonbud/${skin.replace(/^skin\./, "poster-")}.png`;
}

function PetClothes({ characterId, clothes }: { characterId: string; clothes: string | null }) {
  if (clothes === null) return null;
  if (characterId === "cat-mochi") {
    const drawing = Object.hasOwn(mochiClothesItems, clothes) ? mochiClothesItems[clothes] : null;
    return drawing ? (
      <g data-layer={clothes} data-fit="mochi">
        {drawing}
      </g>
    ) : null;
  }
  let drawing: ReactNode = null;
  if (clothes === "clothes.wing") drawing = characterId === "tolv" ? wingCapeDrawing : null;
  else if (Object.hasOwn(clothesItems, clothes)) drawing = clothesItems[clothes];
  if (drawing === null) return null;
  const transform = isCatCharacter(characterId) ? (catItemTransforms[characterId].clothes ?? undefined) : undefined;
  return (
    <g data-layer={clothes} transform={transform}>
      {drawing}
    </g>
  );
}

function PetNeckwear({ characterId, neck }: { characterId: string; neck: string | null }) {
  if (neck === null) return null;
  if (characterId === "cat-mochi") {
    return (
      <g data-layer={neck} data-fit="mochi">
        <MochiScarf neckId={neck} />
      </g>
    );
  }
  const transform = isCatCharacter(characterId) ? (catItemTransforms[characterId].neck ?? undefined) : undefined;
  return (
    <g data-layer={neck} transform={transform}>
      <StandardScarf neckId={neck} />
    </g>
  );
}

function Item({
  id,
  worn,
  table,
  transform,
}: {
  id: string;
  worn: string | null;
  table: Record<string, ReactNode>;
  transform?: string | undefined;
}) {
  if (worn !== id) return null;
  return (
    <g data-layer={id} transform={transform}>
      {table[id]}
    </g>
  );
}

export function PetArt({
  equipment = defaultEquipment,
  characterId = "tolv",
  sleeping = false,
  label,
  className,
  detail = "full",
}: PetArtProps) {
  const reactId = useId();
  const classes = className ? `pet-art ${className}` : "pet-art";
  const title = label ?? characterDisplayName(characterId) ?? "";

  if (characterId === "moonbud") {
    return <img className={classes} alt={title} data-character="moonbud" src={moonbudPosterSource(equipment.skin)} />;
  }

  const instance = `pet${reactId.replace(/[^A-Za-z0-9_-]/g, "")}`;
  const defKey = characterId === "cat-bluebell" ? "bluebell" : characterId;
  const defId = (name: string) => `${instance}-${defKey}-${name}`;
  const skin = equipment.skin;
  const cat = isCatCharacter(characterId) ? characterId : null;
  const transforms = cat ? catItemTransforms[cat] : null;

  let body: ReactNode;
  if (cat) {
    let layers: CatLayers;
    if (cat === "cat-bluebell") {
      layers = bluebellLayers({
        paint: rolePaint(bluebellSkinPalettes, skin),
        sleeping,
        defId,
        showCollar: equipment.neck === null,
        detail,
      });
    } else {
      const input = { paint: rolePaint(catSkinPalettes, skin), sleeping, defId };
      layers =
        cat === "cat" ? orangeCatLayers(input) : cat === "cat-mochi" ? mochiCatLayers(input) : ragdollCatLayers(input);
    }
    body = (
      <>
        <g data-cat-layer="base">{layers.base}</g>
        <PetClothes characterId={cat} clothes={equipment.clothes} />
        <g data-cat-layer="face" data-bluebell-detail={cat === "cat-bluebell" ? detail : undefined}>
          {layers.face}
        </g>
        <PetNeckwear characterId={cat} neck={equipment.neck} />
        <g data-cat-layer="paws">{layers.paws}</g>
      </>
    );
  } else {
    const onePiece = characterId === "dog" ? "dog" : "tolv";
    const palette = onePiecePalette(onePiece, skin);
    const Body = onePiece === "dog" ? DogBody : TolvBody;
    body = (
      <>
        <GroundShadow />
        <Body palette={palette} sleeping={sleeping} defId={defId} />
        <PetClothes characterId={onePiece} clothes={equipment.clothes} />
        <PetNeckwear characterId={onePiece} neck={equipment.neck} />
      </>
    );
  }

  const face = transforms?.face;
  const head = transforms?.head;
  return (
    <svg className={classes} viewBox="0 0 240 240" role="img" aria-labelledby={instance} data-character={characterId}>
      <title id={instance}>{title}</title>
      {body}
      <Item id="face.round" worn={equipment.face} table={faceItems} transform={face} />
      <Item id="face.sun" worn={equipment.face} table={faceItems} transform={face} />
      <Item id="head.beret" worn={equipment.head} table={headItems} transform={head} />
      <Item id="head.stars" worn={equipment.head} table={headItems} transform={head} />
      {skin === "skin.night" ? <NightSparkles /> : null}
      <Item id="head.dragon" worn={equipment.head} table={headItems} transform={head} />
      <Item id="head.bamboo" worn={equipment.head} table={headItems} transform={head} />
    </svg>
  );
}
