export { PetArt, catItemTransforms, moonbudPosterSource } from "./PetArt";
export type { PetArtProps } from "./PetArt";
export { FLOAT_POSES, PetFloat, floatPoseAt, showPose } from "./PetFloat";
export { petMotionMode, setPetMotionMode } from "./motionMode";
export type { PetMotionMode } from "./motionMode";
export {
  characterIds,
  characterNames,
  characterDisplayName,
  defaultEquipment,
  isCatCharacter,
  normalizeCharacterId,
} from "./characters";
export type { CharacterId, Equipment } from "./characters";
export { bluebellSkinPalettes, catSkinPalettes, characterBasePalettes, skinPalettes } from "./palettes";
export { bluebellFurStrokes } from "./bluebellFur";
