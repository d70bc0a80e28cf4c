// The 3-D companion in the pet window: the lazily loaded view inside a boundary. Until its module
// has loaded, and for good when loading the module or drawing with it throws, the character's
// still picture stands in, so the desktop never shows an empty pet.
import { Component, lazy, Suspense, type ReactNode } from "react";
import type { PetActivity } from "../client/wire";
import { PetArt, type Equipment } from "../pet";

// Fetched once, when the pet page first shows the 3-D character; the build preloads its style too.
const CompanionView = lazy(() => import("../companion/CompanionView"));

class StillOnFailure extends Component<{ fallback: ReactNode; children: ReactNode }, { failed: boolean }> {
  state = { failed: false };

  static getDerivedStateFromError(): { failed: boolean } {
    return { failed: true };
  }

  render() {
    return this.state.failed ? this.props.fallback : this.props.children;
  }
}

export interface CompanionSlotProps {
  characterId: string;
  activity: PetActivity;
  sleeping: boolean;
  reduceMotion: boolean;
  skin: string | undefined;
  label: string;
  equipment: Equipment | undefined;
}

export function CompanionSlot({ equipment, ...view }: CompanionSlotProps) {
  const still = (
    <PetArt characterId={view.characterId} equipment={equipment} sleeping={view.sleeping} label={view.label} />
  );
  return (
    <StillOnFailure fallback={still}>
      <Suspense fallback={still}>
        <CompanionView {...view} />
      </Suspense>
    </StillOnFailure>
  );
}
