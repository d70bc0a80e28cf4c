import { cleanup, render } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { bluebellFurStrokes } from "./bluebellFur";
import { characterIds, defaultEquipment, normalizeCharacterId } from "./characters";
import type { Equipment } from "./characters";
import { PetArt } from "./PetArt";

afterEach(cleanup);

const outfit = (over: Partial<Equipment>): Equipment => ({ ...defaultEquipment, ...over });
const svgCharacters = characterIds.filter((id) => id !== "moonbud");
const stripIds = (html: string) => html.replace(/pet_r_[A-Za-z0-9]+_/g, "ID");
const strokeCount = (d: string) => (d.match(/M/g) ?? []).length;

describe("PetArt", () => {
  it("draws tolv in its natural colours with nothing worn, titled 棉棉, when given no inputs", () => {
    const { container } = render(<PetArt />);
    const svg = container.querySelector("svg")!;
    expect(svg.getAttribute("data-character")).toBe("tolv");
    expect(svg.getAttribute("viewBox")).toBe("0 0 240 240");
    const title = svg.firstElementChild!;
    expect(title.tagName).toBe("title");
    expect(title.textContent).toBe("棉棉");
    expect(svg.getAttribute("aria-labelledby")).toBe(title.id);
    expect(svg.querySelector("[data-layer]")).toBeNull();
    expect(svg.querySelector(".night-sparkles")).toBeNull();
  });

  it("shows the wing cape only on tolv", () => {
    for (const id of svgCharacters) {
      const { container } = render(<PetArt characterId={id} equipment={outfit({ clothes: "clothes.wing" })} />);
      expect(container.querySelector('[data-layer="clothes.wing"]') !== null).toBe(id === "tolv");
      cleanup();
    }
  });

  it.each([
    ["neck.lilac", "#a389be", false],
    ["neck.weekly", "#a389be", true],
    ["neck.caramel", "#b08069", false],
    ["neck.future", "#b08069", false],
  ])("draws %s as a scarf with band %s", (neck, band, star) => {
    const { container } = render(<PetArt equipment={outfit({ neck })} />);
    const scarf = container.querySelector(`[data-layer="${neck}"]`)!;
    expect(scarf.querySelector(`[fill="${band}"]`)).not.toBeNull();
    expect(scarf.querySelector('[fill="#efe1b6"]') !== null).toBe(star);
  });

  it("fits clothes, scarf and hat to the loaf-shaped cat", () => {
    const { container } = render(
      <PetArt
        characterId="cat-mochi"
        equipment={outfit({ clothes: "clothes.dragon", neck: "neck.lilac", head: "head.beret" })}
      />,
    );
    expect(container.querySelector('[data-layer="clothes.dragon"]')!.getAttribute("data-fit")).toBe("mochi");
    expect(container.querySelector('[data-layer="neck.lilac"]')!.getAttribute("data-fit")).toBe("mochi");
    expect(container.querySelector('[data-layer="head.beret"]')!.getAttribute("transform")).toBe(
      "translate(104 103) scale(.67) translate(-120 -64)",
    );
  });

  it("keeps the cat layers in drawing order with clothes under the head and the scarf under the paws", () => {
    const { container } = render(
      <PetArt characterId="cat" equipment={outfit({ clothes: "clothes.cardigan", neck: "neck.lilac" })} />,
    );
    const order = Array.from(container.querySelector("svg")!.children).map(
      (child) => child.getAttribute("data-cat-layer") ?? child.getAttribute("data-layer") ?? child.tagName,
    );
    expect(order).toEqual(["title", "base", "clothes.cardigan", "face", "neck.lilac", "paws"]);
  });

  it("draws a one-piece character's items over the whole body, the night sparkles under the hood", () => {
    const { container } = render(
      <PetArt
        characterId="dog"
        equipment={{
          skin: "skin.night",
          head: "head.dragon",
          face: "face.sun",
          neck: "neck.lilac",
          clothes: "clothes.bamboo",
        }}
      />,
    );
    const order = Array.from(container.querySelector("svg")!.children).map(
      (child) => child.getAttribute("data-layer") ?? child.getAttribute("class") ?? child.tagName,
    );
    expect(order).toEqual([
      "title",
      "pet-ground",
      "dog-body",
      "clothes.bamboo",
      "neck.lilac",
      "face.sun",
      "night-sparkles",
      "head.dragon",
    ]);
    expect(container.querySelector('[data-layer="head.dragon"]')!.hasAttribute("transform")).toBe(false);
  });

  it("gives the blue-eyed ragdoll its bell collar only while no neck item is worn", () => {
    const { container, rerender } = render(<PetArt characterId="cat-bluebell" />);
    expect(container.querySelector(".default-collar")).not.toBeNull();
    rerender(<PetArt characterId="cat-bluebell" equipment={outfit({ neck: "neck.caramel" })} />);
    expect(container.querySelector(".default-collar")).toBeNull();
    expect(container.querySelector('[data-layer="neck.caramel"]')).not.toBeNull();
  });

  it("draws 2413 fur strokes in full and 819 in the compact form, and detail changes nothing else", () => {
    expect(bluebellFurStrokes).toHaveLength(38);
    const count = (detail: "full" | "compact") => {
      const { container } = render(<PetArt characterId="cat-bluebell" detail={detail} />);
      const pile = container.querySelector('[data-fur="directional-pile"]')!;
      const total = Array.from(pile.querySelectorAll("path")).reduce(
        (sum, p) => sum + strokeCount(p.getAttribute("d")!),
        0,
      );
      expect(container.querySelector("[data-bluebell-detail]")!.getAttribute("data-bluebell-detail")).toBe(detail);
      cleanup();
      return total;
    };
    expect(count("full")).toBe(2413);
    expect(count("compact")).toBe(819);
    for (const group of bluebellFurStrokes) {
      expect(group.full).toMatch(/^(M[-\d. ]+Q[-\d. ]+)+$/);
      const strokes = group.full.match(/M[^M]+/g)!;
      expect(group.compact).toBe(strokes.filter((_, i) => i % 3 === 0).join(""));
    }
    const html = (detail: "full" | "compact") =>
      stripIds(render(<PetArt characterId="cat" detail={detail} />).container.innerHTML);
    expect(html("compact")).toBe(html("full"));
  });

  it("names every definition from its own instance, so two drawings on one page never share one", () => {
    for (const id of svgCharacters) {
      const { container } = render(
        <>
          <PetArt characterId={id} />
          <PetArt characterId={id} equipment={outfit({ skin: "skin.night" })} />
        </>,
      );
      const ids = Array.from(container.querySelectorAll("[id]")).map((el) => el.id);
      expect(new Set(ids).size).toBe(ids.length);
      const [first, second] = Array.from(container.querySelectorAll("svg"));
      for (const def of first!.querySelectorAll("linearGradient, radialGradient, clipPath")) {
        expect(def.id.startsWith(`${first!.querySelector("title")!.id}-`)).toBe(true);
      }
      // Every url() reference resolves inside its own drawing.
      for (const svg of [first!, second!]) {
        for (const ref of svg.innerHTML.matchAll(/url\(#([^)]+)\)/g)) {
          expect(svg.querySelector(`[id="${ref[1]}"]`)).not.toBeNull();
        }
      }
      cleanup();
    }
  });

  it("recolours cats by role with a skin and keeps fixed colours", () => {
    const natural = render(<PetArt characterId="cat-ragdoll" />).container.innerHTML;
    const mint = render(<PetArt characterId="cat-ragdoll" equipment={outfit({ skin: "skin.mint" })} />).container
      .innerHTML;
    expect(natural).not.toContain("#7EA291");
    expect(mint).toContain("#7EA291");
    expect(mint).toContain("#2e8c88"); // the teal eyes stay
    const unknownSkin = render(<PetArt characterId="cat-ragdoll" equipment={outfit({ skin: "skin.future" })} />)
      .container.innerHTML;
    expect(stripIds(unknownSkin)).toBe(stripIds(natural));
  });

  it("leaves a slot with an unknown item empty", () => {
    const { container } = render(
      <PetArt equipment={outfit({ head: "head.future", face: "face.future", clothes: "clothes.future" })} />,
    );
    expect(container.querySelector("[data-layer]")).toBeNull();
  });

  it("shows moonbud as its poster per skin and ignores sleeping and wearables", () => {
    const src = (skin: string) =>
      render(<PetArt characterId="moonbud" sleeping equipment={outfit({ skin, head: "head.beret" })} label="小月" />)
        .container.querySelector("img")!
        .getAttribute("src");
    expect(src("skin.lilac")).toBe("/characters/moonbud/poster.png");
    expect(src("skin.night")).toBe("/characters/moonbud/poster-night.png");
    expect(src("skin.peach")).toBe("/characters/moonbud/poster-peach.png");
    const img = document.querySelector("img")!;
    expect(img.getAttribute("alt")).toBe("小月");
    expect(img.getAttribute("class")).toBe("pet-art");
  });

  it("uses the sleeping expression when asked", () => {
    const { container } = render(<PetArt characterId="cat-mochi" sleeping />);
    expect(container.querySelector('.state-sleep[data-expression="sleep"]')).not.toBeNull();
    expect(container.querySelector(".state-awake")).toBeNull();
  });
});

it("normalises unknown character ids to tolv", () => {
  expect(normalizeCharacterId("cat-ragdoll")).toBe("cat-ragdoll");
  expect(normalizeCharacterId("character.cat")).toBe("tolv");
});
