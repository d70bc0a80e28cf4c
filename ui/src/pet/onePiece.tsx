import type { Palette } from "./palettes";

// Shared features of every drawing: ink-dark eyes with two glints read as
// awake and friendly; sleeping swaps them for soft downward arcs.
const eyeInk = "#43354d";

export function AwakeEyes({
  left,
  right,
  y,
  rx = 6.5,
  ry = 7.8,
}: {
  left: number;
  right: number;
  y: number;
  rx?: number;
  ry?: number;
}) {
  return (
    <>
      {[left, right].map((x) => (
        <g key={x}>
          <ellipse cx={x} cy={y} rx={rx} ry={ry} fill={eyeInk} />
          <circle cx={x + rx * 0.35} cy={y - ry * 0.4} r={rx * 0.38} fill="#fff" />
          <circle cx={x - rx * 0.35} cy={y + ry * 0.35} r={rx * 0.16} fill="#fff" opacity=".8" />
        </g>
      ))}
    </>
  );
}

export function SleepingEyes({
  left,
  right,
  y,
  width = 8,
  colour = eyeInk,
  fine,
}: {
  left: number;
  right: number;
  y: number;
  width?: number;
  colour?: string;
  fine?: string;
}) {
  const arc = (x: number) => `M${x - width} ${y}q${width} ${width * 0.75} ${width * 2} 0`;
  return (
    <>
      <path d={`${arc(left)}${arc(right)}`} stroke={colour} strokeWidth="2.6" strokeLinecap="round" fill="none" />
      {fine ? (
        <path
          d={`M${left - width * 0.6} ${y + 4}q${width * 0.6} ${width * 0.35} ${width * 1.2} 0M${right - width * 0.6} ${y + 4}q${width * 0.6} ${width * 0.35} ${width * 1.2} 0`}
          stroke={fine}
          strokeWidth="1"
          strokeLinecap="round"
          fill="none"
          opacity=".6"
        />
      ) : null}
    </>
  );
}

export function GroundShadow({ cx = 120, cy = 222, rx = 62 }: { cx?: number; cy?: number; rx?: number }) {
  return <ellipse className="pet-ground" cx={cx} cy={cy} rx={rx} ry="7" fill="#7b5f88" opacity=".13" />;
}

interface OnePieceProps {
  palette: Palette;
  sleeping: boolean;
  defId: (name: string) => string;
}

export function TolvBody({ palette, sleeping, defId }: OnePieceProps) {
  const [main, dark, light] = palette;
  const body = defId("body");
  return (
    <g className="tolv-body">
      <defs>
        <radialGradient id={body} cx=".38" cy=".3" r=".8">
          <stop offset="0" stopColor={light} />
          <stop offset=".45" stopColor={main} />
          <stop offset="1" stopColor={main} />
        </radialGradient>
      </defs>
      <path d="M80 92C70 70 72 52 84 44c6 14 14 26 24 34ZM160 92c10-22 8-40-4-48-6 14-14 26-24 34Z" fill={main} />
      <path d="M84 84c-4-12-3-22 1-30 4 9 9 17 15 23ZM156 84c4-12 3-22-1-30-4 9-9 17-15 23Z" fill={light} />
      <path d="M120 68c40 0 70 30 70 74 0 46-30 76-70 76s-70-30-70-76c0-44 30-74 70-74Z" fill={`url(#${body})`} />
      <path
        d="M56 134c-16 14-20 38-8 60 12-2 22-14 24-32 1-12-6-22-16-28ZM184 134c16 14 20 38 8 60-12-2-22-14-24-32-1-12 6-22 16-28Z"
        fill={dark}
      />
      <ellipse cx="120" cy="124" rx="49" ry="38" fill="#fff8f0" />
      <ellipse cx="120" cy="184" rx="40" ry="28" fill={light} />
      {sleeping ? <SleepingEyes left={102} right={138} y={121} /> : <AwakeEyes left={102} right={138} y={120} />}
      <ellipse cx="86" cy="136" rx="8" ry="4.8" fill="#f4a9bd" opacity=".55" />
      <ellipse cx="154" cy="136" rx="8" ry="4.8" fill="#f4a9bd" opacity=".55" />
      <path d="M113 131c4-3 10-3 14 0-2 5-5 8-7 8s-5-3-7-8Z" fill="#eab36f" />
      <path
        d="M112 172l8 5 8-5M112 182l8 5 8-5M112 192l8 5 8-5"
        stroke={dark}
        strokeOpacity=".4"
        strokeWidth="2.2"
        strokeLinecap="round"
        strokeLinejoin="round"
        fill="none"
      />
      <path d="M104 214l-3 8M110 215v8M130 215v8M136 214l3 8" stroke="#d59b63" strokeWidth="3" strokeLinecap="round" />
      <path d="M120 70c-2-8-1-15 2-21" stroke="#7fae70" strokeWidth="3" strokeLinecap="round" fill="none" />
      <path d="M121 55c-6-9-16-12-24-8 5 9 15 12 24 8Z" fill="#9cc88a" />
      <path d="M122 51c5-10 14-14 22-11-3 10-12 14-22 11Z" fill="#86b875" />
    </g>
  );
}

export function DogBody({ palette, sleeping, defId }: OnePieceProps) {
  const [main, dark, light] = palette;
  const fur = defId("body");
  return (
    <g className="dog-body">
      <defs>
        <radialGradient id={fur} cx=".4" cy=".3" r=".85">
          <stop offset="0" stopColor={light} />
          <stop offset=".5" stopColor={main} />
          <stop offset="1" stopColor={main} />
        </radialGradient>
      </defs>
      <path d="M160 196c22-2 34-16 32-40" stroke={dark} strokeWidth="10" strokeLinecap="round" fill="none" />
      <path d="M120 148c32 0 52 22 52 46 0 18-18 26-52 26s-52-8-52-26c0-24 20-46 52-46Z" fill={main} />
      <ellipse cx="120" cy="172" rx="24" ry="15" fill={light} />
      <ellipse cx="120" cy="198" rx="28" ry="16" fill={light} />
      <ellipse cx="100" cy="219" rx="14" ry="8" fill={main} stroke={dark} strokeOpacity=".35" strokeWidth="1.4" />
      <ellipse cx="140" cy="219" rx="14" ry="8" fill={main} stroke={dark} strokeOpacity=".35" strokeWidth="1.4" />
      <path d="M120 64c34 0 58 22 58 50 0 30-24 48-58 48s-58-18-58-48c0-28 24-50 58-50Z" fill={`url(#${fur})`} />
      <path
        d="M76 80c-20 4-28 26-24 54 2 12 12 16 20 8 8-10 10-32 14-52-2-6-6-10-10-10ZM164 80c20 4 28 26 24 54-2 12-12 16-20 8-8-10-10-32-14-52 2-6 6-10 10-10Z"
        fill={dark}
      />
      <ellipse cx="141" cy="117" rx="15" ry="13" fill={light} />
      <ellipse cx="120" cy="138" rx="23" ry="15" fill={light} />
      {sleeping ? <SleepingEyes left={101} right={140} y={118} /> : <AwakeEyes left={101} right={140} y={117} />}
      <ellipse cx="86" cy="136" rx="7.5" ry="4.5" fill="#f4a9bd" opacity=".5" />
      <ellipse cx="154" cy="136" rx="7.5" ry="4.5" fill="#f4a9bd" opacity=".5" />
      <path d="M113 129c2-4 12-4 14 0 0 4-4 7-7 7s-7-3-7-7Z" fill="#4a3a45" />
      <path d="M117 130c1-1 3-1 4 0" stroke="#fff" strokeWidth="1.2" strokeLinecap="round" opacity=".7" />
      <path d="M120 136v4m-7 0c3 4 11 4 14 0" stroke="#6b4b52" strokeWidth="1.8" strokeLinecap="round" fill="none" />
    </g>
  );
}
