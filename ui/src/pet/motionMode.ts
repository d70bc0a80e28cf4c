// How a drawn pet moves. Where the program's pages are composited on a GPU, a transform animation
// costs next to nothing, and the pet runs the style sheet's eased keyframes. Where WebKit paints
// them on the CPU, every frame a window draws costs about as much as a busy page's, and the pet holds
// poses that the page's clock picks a few times a second (PetFloat, PetMotionFrame). The document
// root's `data-pet-motion` attribute is the one switch: the style sheet and the motion components
// read it, the page sets it at start from what the program says, and the gallery forces either.
export type PetMotionMode = "eased" | "held";

const ATTRIBUTE = "data-pet-motion";

export function setPetMotionMode(mode: PetMotionMode): void {
  document.documentElement.setAttribute(ATTRIBUTE, mode);
}

/** The mode the root carries; eased without the attribute, as in an ordinary browser. */
export function petMotionMode(): PetMotionMode {
  return document.documentElement.getAttribute(ATTRIBUTE) === "held" ? "held" : "eased";
}
