import type { ReactNode } from "react";

// Wearables are drawn once, sized for the one-piece characters: head items sit
// on a crown around (120, 64), face items on eyes around (120, 120) and
// scarves on a neck around (120, 164). Cats move them with a transform.

function star(cx: number, cy: number, outer: number, inner: number): string {
  const points: string[] = [];
  for (let i = 0; i < 10; i += 1) {
    const r = i % 2 === 0 ? outer : inner;
    const a = -Math.PI / 2 + (i * Math.PI) / 5;
    points.push(`${(cx + Math.cos(a) * r).toFixed(1)} ${(cy + Math.sin(a) * r).toFixed(1)}`);
  }
  return `M${points.join("L")}Z`;
}

function fourPoint(cx: number, cy: number, r: number): string {
  const k = r * 0.22;
  return `M${cx} ${cy - r}Q${cx + k} ${cy - k} ${cx + r} ${cy}Q${cx + k} ${cy + k} ${cx} ${cy + r}Q${cx - k} ${cy + k} ${cx - r} ${cy}Q${cx - k} ${cy - k} ${cx} ${cy - r}Z`;
}

export const headItems: Record<string, ReactNode> = {
  "head.beret": (
    <>
      <path d="M74 63c-2-17 20-30 48-30s47 11 44 26c-2 8-18 12-46 12S76 70 74 63Z" fill="#c58a98" />
      <path
        d="M84 52c8-10 22-14 38-14"
        stroke="#dba9b4"
        strokeWidth="3"
        strokeLinecap="round"
        fill="none"
        opacity=".7"
      />
      <path d="M86 64c10 5 58 6 70 0v7c-12 6-60 5-70 0Z" fill="#9c6474" />
      <path d="M121 34c0-4 2-7 5-8" stroke="#9c6474" strokeWidth="3.2" strokeLinecap="round" fill="none" />
      <path d={star(145, 50, 5.2, 2.3)} fill="#fff3dc" />
    </>
  ),
  "head.stars": (
    <>
      <path
        d="M86 70 84 50l10 9 8-17 9 15 9-19 9 19 9-15 8 17 10-9-2 20c-20 5-48 5-68 0Z"
        fill="#ecc86b"
        stroke="#c99c3f"
        strokeWidth="1.6"
        strokeLinejoin="round"
      />
      <path d="M88 66c20 4 44 4 64 0" stroke="#f8e5a8" strokeWidth="2" strokeLinecap="round" fill="none" />
      <circle cx="84" cy="49" r="2.6" fill="#fff2bf" />
      <circle cx="156" cy="49" r="2.6" fill="#fff2bf" />
      <circle cx="120" cy="37" r="2.8" fill="#fff2bf" />
      <path d="M120 51l6 7-6 7-6-7Z" fill="#b595d6" stroke="#8d6db1" strokeWidth="1.2" />
      <path d="M118 55l2-2" stroke="#f3eaff" strokeWidth="1.2" strokeLinecap="round" />
    </>
  ),
  "head.dragon": (
    <>
      <path
        d="M98 46c-4-9-2-18 4-24M101 35c-6-2-10-6-11-11M143 46c4-9 2-18-4-24M140 35c6-2 10-6 11-11"
        stroke="#e0b85e"
        strokeWidth="4.4"
        strokeLinecap="round"
        fill="none"
      />
      <path
        d="M70 82c-2-27 20-44 50-44s52 17 50 44c-6-4-10-4-14 1-4-5-9-5-13 0-4-5-9-5-13 0-4-5-10-5-14 0-4-5-9-5-13 0-4-5-9-5-13 0-4-5-8-5-13-1Z"
        fill="#a6c39a"
        stroke="#7f9f74"
        strokeWidth="1.6"
        strokeLinejoin="round"
      />
      <path
        d="M84 58c10-9 22-12 36-12"
        stroke="#cde0c2"
        strokeWidth="3"
        strokeLinecap="round"
        fill="none"
        opacity=".8"
      />
      <path d="M112 42l8-9 8 9" fill="#c7dcbc" stroke="#7f9f74" strokeWidth="1.4" strokeLinejoin="round" />
      <circle cx="120" cy="58" r="4.6" fill="#f2a7a7" stroke="#d27c82" strokeWidth="1.2" />
      <circle cx="118.5" cy="56.5" r="1.3" fill="#fff" />
    </>
  ),
  "head.bamboo": (
    <>
      <path
        d="M66 72c14-17 34-38 54-46 20 8 40 29 54 46-30 8-78 8-108 0Z"
        fill="#92bb76"
        stroke="#6f9a58"
        strokeWidth="1.6"
        strokeLinejoin="round"
      />
      <path
        d="M120 28v44M120 28 93 70M120 28l27 42M120 28 78 71M120 28l42 43"
        stroke="#dcefc8"
        strokeWidth="1.3"
        strokeLinecap="round"
        fill="none"
        opacity=".85"
      />
      <path d="M66 72c30 7 78 7 108 0" stroke="#6f9a58" strokeWidth="2.4" strokeLinecap="round" fill="none" />
      <path d="M120 27c0-5 1-9 4-12" stroke="#6f9a58" strokeWidth="3" strokeLinecap="round" fill="none" />
    </>
  ),
};

export const faceItems: Record<string, ReactNode> = {
  "face.round": (
    <>
      <circle cx="100" cy="120" r="14.5" fill="#ffffff" fillOpacity=".2" stroke="#8a6248" strokeWidth="3" />
      <circle cx="140" cy="120" r="14.5" fill="#ffffff" fillOpacity=".2" stroke="#8a6248" strokeWidth="3" />
      <path d="M114 118c4-3 8-3 12 0" stroke="#8a6248" strokeWidth="2.6" strokeLinecap="round" fill="none" />
      <path d="M86 117 73 111M154 117l13-6" stroke="#8a6248" strokeWidth="2.6" strokeLinecap="round" fill="none" />
      <path
        d="M93 113a9 9 0 0 1 7-3.5M133 113a9 9 0 0 1 7-3.5"
        stroke="#fff"
        strokeWidth="2"
        strokeLinecap="round"
        fill="none"
      />
    </>
  ),
  "face.sun": (
    <>
      <path
        d="M83 112h31c1 11-4 19-15 19-11 0-17-8-16-19ZM126 112h31c1 11-5 19-16 19-11 0-16-8-15-19Z"
        fill="#3f3548"
        stroke="#d99aae"
        strokeWidth="2.4"
        strokeLinejoin="round"
      />
      <path d="M114 114c4-2 8-2 12 0" stroke="#d99aae" strokeWidth="2.4" strokeLinecap="round" fill="none" />
      <path d="M83 113 72 108M157 113l11-5" stroke="#d99aae" strokeWidth="2.4" strokeLinecap="round" fill="none" />
      <path d="M90 117l6-3M133 117l6-3" stroke="#ffffff" strokeWidth="2.2" strokeLinecap="round" opacity=".75" />
      <path d="M92 123l3-1.5M135 123l3-1.5" stroke="#ffffff" strokeWidth="1.6" strokeLinecap="round" opacity=".5" />
    </>
  ),
};

export interface ScarfColours {
  band: string;
  end: string;
  lines: string;
}

export function scarfColours(neckId: string): ScarfColours {
  return neckId === "neck.lilac" || neckId === "neck.weekly"
    ? { band: "#a389be", end: "#bca4d0", lines: "#e5d6f0" }
    : { band: "#b08069", end: "#c7957c", lines: "#e6c3aa" };
}

export function StandardScarf({ neckId }: { neckId: string }) {
  const c = scarfColours(neckId);
  return (
    <>
      <path d="M134 166c4 14 6 26 4 40l17 2c3-14 1-28-5-42Z" fill={c.end} />
      <path d="M139 206l-1 6M146 207l-.5 6M153 208l.5 6" stroke={c.end} strokeWidth="2.4" strokeLinecap="round" />
      <path d="M137 182l15-1M138 194l16-1" stroke={c.lines} strokeWidth="2" strokeLinecap="round" opacity=".9" />
      <path d="M74 154c12 14 80 14 92 0 4 5 4 11 1 16-16 14-78 14-94 0-3-5-3-11 1-16Z" fill={c.band} />
      <path
        d="M80 162c14 8 66 8 80 0"
        stroke={c.lines}
        strokeWidth="2"
        strokeLinecap="round"
        strokeDasharray="5 6"
        fill="none"
      />
      {neckId === "neck.weekly" ? <path d={star(146, 196, 5, 2.2)} fill="#efe1b6" /> : null}
    </>
  );
}

// The loaf-shaped cat wears its scarf along the front of its body, under the
// low head; the front paws cover its lower edge.
export function MochiScarf({ neckId }: { neckId: string }) {
  const c = scarfColours(neckId);
  return (
    <>
      <path d="M112 186c3 9 4 17 2 24l13 1c2-8 1-17-3-25Z" fill={c.end} />
      <path d="M66 176c20 10 58 12 80 4 2 5 1 10-2 13-22 7-60 5-79-4-2-4-1-9 1-13Z" fill={c.band} />
      <path
        d="M72 184c18 7 50 8 68 2"
        stroke={c.lines}
        strokeWidth="1.8"
        strokeLinecap="round"
        strokeDasharray="4 5"
        fill="none"
      />
      {neckId === "neck.weekly" ? <path d={star(120, 200, 4.2, 1.8)} fill="#efe1b6" /> : null}
    </>
  );
}

const cardigan = (
  <>
    <path
      d="M76 150c28-10 60-10 88 0 10 18 12 38 4 58-28 9-68 9-96 0-8-20-6-40 4-58Z"
      fill="#f5e8d3"
      stroke="#dcc4a2"
      strokeWidth="1.6"
    />
    <path
      d="M82 160c8 14 8 32 2 46M158 160c-8 14-8 32-2 46"
      stroke="#e6d3b5"
      strokeWidth="1.5"
      strokeDasharray="2 3"
      fill="none"
    />
    <path
      d="M96 149l24 16 24-16c-8-3-40-3-48 0Z"
      fill="#fffaf1"
      stroke="#dcc4a2"
      strokeWidth="1.4"
      strokeLinejoin="round"
    />
    <path d="M120 165v47" stroke="#cfb48e" strokeWidth="1.6" strokeLinecap="round" />
    <circle cx="120" cy="178" r="3" fill="#c9a27c" />
    <circle cx="120" cy="194" r="3" fill="#c9a27c" />
  </>
);

const wingCape = (
  <>
    <path
      d="M86 152c-14 16-30 34-44 52 18 6 34 4 46-2-4-18-4-34-2-50Z"
      fill="#4b5592"
      stroke="#93a0dc"
      strokeWidth="2"
      strokeLinejoin="round"
    />
    <path
      d="M154 152c14 16 30 34 44 52-18 6-34 4-46-2 4-18 4-34 2-50Z"
      fill="#4b5592"
      stroke="#93a0dc"
      strokeWidth="2"
      strokeLinejoin="round"
    />
    <path d="M84 150c20 8 52 8 72 0l-2 8c-20 7-48 7-68 0Z" fill="#3f4880" />
    <path d={star(66, 188, 5, 2.2)} fill="#f1d27a" />
    <path d={star(174, 182, 4, 1.8)} fill="#f1d27a" />
  </>
);

const dragonRobe = (
  <>
    <path
      d="M76 150c28-10 60-10 88 0 10 18 12 38 4 58-28 9-68 9-96 0-8-20-6-40 4-58Z"
      fill="#93b388"
      stroke="#6f9064"
      strokeWidth="1.6"
    />
    <path
      d="M96 150l24 20 24-20"
      stroke="#e2bf6a"
      strokeWidth="4"
      strokeLinejoin="round"
      strokeLinecap="round"
      fill="none"
    />
    <path d="M73 206c28 9 66 9 94 0" stroke="#e2bf6a" strokeWidth="3.5" strokeLinecap="round" fill="none" />
    <path
      d="M88 184c0-5 8-5 8 0 0 4 6 4 6 0M138 190c0-5 8-5 8 0 0 4 6 4 6 0"
      stroke="#d3e4c6"
      strokeWidth="2"
      strokeLinecap="round"
      fill="none"
    />
    <circle cx="120" cy="182" r="3.6" fill="#e2bf6a" stroke="#b8913f" strokeWidth="1" />
  </>
);

const bambooTop = (
  <>
    <path
      d="M78 152c26-9 58-9 84 0 8 14 10 28 6 42-26 8-70 8-96 0-4-14-2-28 6-42Z"
      fill="#d3e7b8"
      stroke="#9dbf80"
      strokeWidth="1.6"
    />
    <path
      d="M98 150l22 13 22-13c-10-3-34-3-44 0Z"
      fill="#fff6df"
      stroke="#c9d8ae"
      strokeWidth="1.3"
      strokeLinejoin="round"
    />
    <path d="M120 163v32" stroke="#8fb872" strokeWidth="1.6" strokeLinecap="round" />
    <circle cx="120" cy="177" r="2.8" fill="#8fb872" />
    <path d="M86 190v4M98 192v4M142 192v4M154 190v4" stroke="#8fb872" strokeWidth="1.6" strokeLinecap="round" />
  </>
);

export const clothesItems: Record<string, ReactNode> = {
  "clothes.cardigan": cardigan,
  "clothes.dragon": dragonRobe,
  "clothes.bamboo": bambooTop,
};

export const wingCapeDrawing = wingCape;

// One garment shape laid over the back of the loaf, coloured per item.
const mochiGarment =
  "M128 130c22-10 58-12 76-4 14 6 18 22 17 40-1 10-2 18-5 24-8 4-16 2-24 4-8 2-16 0-24 2-8 2-16 0-32-2-8-20-12-44-8-64Z";

export const mochiClothesItems: Record<string, ReactNode> = {
  "clothes.cardigan": (
    <>
      <path d={mochiGarment} fill="#f5e8d3" stroke="#b98f68" strokeWidth="1.6" />
      <path d="M140 132c22-4 44-2 60 6" stroke="#b98f68" strokeWidth="1.4" strokeDasharray="3 3" fill="none" />
      <path d="M146 150c18-3 36-2 52 4M146 172c18-3 36-2 54 3" stroke="#d6bc98" strokeWidth="1.4" fill="none" />
      <circle cx="160" cy="162" r="2.6" fill="#b98f68" />
      <circle cx="180" cy="163" r="2.6" fill="#b98f68" />
    </>
  ),
  "clothes.dragon": (
    <>
      <path d={mochiGarment} fill="#9dba90" stroke="#6f9064" strokeWidth="1.6" />
      <path d="M134 128c20-5 44-5 62 2" stroke="#e2bf6a" strokeWidth="4" strokeLinecap="round" fill="none" />
      <path
        d="M152 160c0-6 9-6 9 0 0 5 7 5 7 0M178 176c0-6 9-6 9 0 0 5 7 5 7 0"
        stroke="#d3e4c6"
        strokeWidth="2"
        strokeLinecap="round"
        fill="none"
      />
      <circle cx="150" cy="142" r="3" fill="#e2bf6a" />
      <circle cx="170" cy="140" r="3" fill="#e2bf6a" />
    </>
  ),
  "clothes.bamboo": (
    <>
      <path d={mochiGarment} fill="#d3e7b8" stroke="#8fb872" strokeWidth="1.6" />
      <path d="M134 130c20-5 44-5 62 2" stroke="#fff6df" strokeWidth="5" strokeLinecap="round" fill="none" />
      <path d="M164 136v50" stroke="#8fb872" strokeWidth="1.6" strokeLinecap="round" />
      <circle cx="164" cy="156" r="2.6" fill="#8fb872" />
      <path d="M144 190v4M156 191v4M176 191v4M190 190v4" stroke="#8fb872" strokeWidth="1.6" strokeLinecap="round" />
    </>
  ),
};

export function NightSparkles() {
  return (
    <g className="night-sparkles" fill="#f3e2a6">
      <path d={star(38, 64, 7, 3)} />
      <path d={star(206, 96, 5.5, 2.4)} />
      <circle cx="56" cy="100" r="2.2" />
      <circle cx="192" cy="50" r="2.6" />
    </g>
  );
}

export { fourPoint, star };
