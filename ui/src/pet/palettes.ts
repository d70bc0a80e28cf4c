import type { CharacterId } from "./characters";

// Main, dark and light colour of a one-piece character.
export type Palette = readonly [main: string, dark: string, light: string];

export const skinPalettes: Readonly<Record<string, Palette>> = {
  "skin.lilac": ["#c1a6df", "#9a7abd", "#e5d7f5"],
  "skin.peach": ["#edbca8", "#cb9782", "#f5ddd2"],
  "skin.mint": ["#accabd", "#7ea291", "#d6e7de"],
  "skin.night": ["#8b98c9", "#6675ac", "#cad2ee"],
};

export const characterBasePalettes: Readonly<Partial<Record<CharacterId, Palette>>> = {
  tolv: ["#c1a6df", "#9a7abd", "#e5d7f5"],
  dog: ["#d5b39b", "#a67d67", "#f0ddca"],
};

// The natural look of a character is its own palette; every other skin with a
// row replaces it.
export function onePiecePalette(characterId: "tolv" | "dog", skin: string): Palette {
  const natural = characterBasePalettes[characterId] ?? skinPalettes["skin.lilac"]!;
  if (skin === "skin.lilac") return natural;
  return Object.hasOwn(skinPalettes, skin) ? skinPalettes[skin]! : natural;
}

export type CatRole = "light" | "main" | "dark" | "edge" | "cream" | "shade";
export type BluebellRole = "light" | "main" | "cream" | "shade" | "dark" | "point" | "edge" | "highlight";

export const catSkinPalettes: Readonly<Record<string, Readonly<Record<CatRole, string>>>> = {
  "skin.peach": {
    light: "#F5DDD2",
    main: "#EDBCA8",
    dark: "#CB9782",
    edge: "#BD8C77",
    cream: "#FFF4EC",
    shade: "#E6C6B5",
  },
  "skin.mint": {
    light: "#DCEADF",
    main: "#ACCABD",
    dark: "#7EA291",
    edge: "#729786",
    cream: "#F4F8ED",
    shade: "#C5DAC9",
  },
  "skin.night": {
    light: "#D6DCEF",
    main: "#8B98C9",
    dark: "#6675AC",
    edge: "#5F6D99",
    cream: "#F1F0FA",
    shade: "#BFC8E3",
  },
};

export const bluebellSkinPalettes: Readonly<Record<string, Readonly<Record<BluebellRole, string>>>> = {
  "skin.peach": {
    light: "#FFF4EC",
    main: "#F5DDD2",
    cream: "#FFF0DF",
    shade: "#E6C6B5",
    dark: "#956452",
    point: "#CB9782",
    edge: "#BD8C77",
    highlight: "#E5B8A0",
  },
  "skin.mint": {
    light: "#F4F8ED",
    main: "#DCEADF",
    cream: "#EDF4DB",
    shade: "#C5DAC9",
    dark: "#4E7465",
    point: "#7EA291",
    edge: "#729786",
    highlight: "#B9D1B7",
  },
  "skin.night": {
    light: "#F1F0FA",
    main: "#D6DCEF",
    cream: "#E6E9F9",
    shade: "#BFC8E3",
    dark: "#485875",
    point: "#6675AC",
    edge: "#5F6D99",
    highlight: "#A5B0D1",
  },
};

// Picks the colour of a role: the skin's colour when the skin has a table,
// else the natural colour the drawing carries.
export type Paint<R extends string> = (role: R, natural: string) => string;

export function rolePaint<R extends string>(
  table: Readonly<Record<string, Readonly<Record<R, string>>>>,
  skin: string,
): Paint<R> {
  const row = skin !== "skin.lilac" && Object.hasOwn(table, skin) ? table[skin] : undefined;
  return (role, natural) => row?.[role] ?? natural;
}
