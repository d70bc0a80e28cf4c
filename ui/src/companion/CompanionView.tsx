// The 3-D companion view's module. For now it holds the poster still and readies the glTF loader;
// the rendered, animated character replaces the still when the view is built out.
import { useEffect } from "react";
import { GLTFLoader } from "three/examples/jsm/loaders/GLTFLoader.js";
import { characterPackages } from "../characters/manifest";
import "./CompanionView.css";

export interface CompanionViewProps {
  characterId: string;
}

export default function CompanionView({ characterId }: CompanionViewProps) {
  const pkg = characterPackages[characterId];
  useEffect(() => {
    // Creating the loader keeps three.js and its glTF reader inside this lazily loaded module.
    const loader = new GLTFLoader();
    return () => void loader;
  }, []);
  if (!pkg) return null;
  return (
    <div className="companion-view" data-character={pkg.id}>
      <img src={pkg.poster} alt="" draggable={false} />
    </div>
  );
}
