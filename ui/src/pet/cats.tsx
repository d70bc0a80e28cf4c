import { memo } from "react";
import type { ReactNode } from "react";
import { bluebellFurStrokes } from "./bluebellFur";
import { AwakeEyes, GroundShadow, SleepingEyes } from "./onePiece";
import type { BluebellRole, CatRole, Paint } from "./palettes";

export interface CatLayers {
  base: ReactNode;
  face: ReactNode;
  paws: ReactNode;
}

interface CatInput {
  paint: Paint<CatRole>;
  sleeping: boolean;
  defId: (name: string) => string;
}

// Fixed colours: eyes, noses, inner ears and cheeks never follow the skin.
const nose = "#e8919e";
const innerEar = "#f5b8c0";
const cheek = "#f6a8b8";

function Expression({ sleeping, awake, sleep }: { sleeping: boolean; awake: ReactNode; sleep: ReactNode }) {
  return sleeping ? (
    <g className="state-sleep" data-expression="sleep">
      {sleep}
    </g>
  ) : (
    <g className="state-awake" data-expression="awake">
      {awake}
    </g>
  );
}

function Cheeks({ left, right, y }: { left: number; right: number; y: number }) {
  return (
    <>
      <ellipse cx={left} cy={y} rx="7" ry="4.2" fill={cheek} opacity=".5" />
      <ellipse cx={right} cy={y} rx="7" ry="4.2" fill={cheek} opacity=".5" />
    </>
  );
}

function Mouth({ x, y, colour }: { x: number; y: number; colour: string }) {
  return (
    <path
      d={`M${x - 6} ${y}q3 4 6 0q3 4 6 0M${x} ${y - 4}v4`}
      stroke={colour}
      strokeWidth="1.7"
      strokeLinecap="round"
      strokeLinejoin="round"
      fill="none"
    />
  );
}

function Nose({ x, y }: { x: number; y: number }) {
  return <path d={`M${x - 4} ${y - 2}h8c0 3-2 5-4 5s-4-2-4-5Z`} fill={nose} />;
}

export function orangeCatLayers({ paint, sleeping, defId }: CatInput): CatLayers {
  const fur = defId("fur");
  const face = defId("face");
  const cream = defId("cream");
  const edge = paint("edge", "#c27a48");
  return {
    base: (
      <>
        <defs>
          <linearGradient id={fur} x1="0" y1="0" x2="0" y2="1">
            <stop offset="0" stopColor={paint("light", "#fbd7a8")} />
            <stop offset="1" stopColor={paint("main", "#f0a968")} />
          </linearGradient>
          <linearGradient id={face} x1="0" y1="0" x2="0" y2="1">
            <stop offset="0" stopColor={paint("light", "#fbd7a8")} />
            <stop offset="1" stopColor={paint("main", "#f0a968")} />
          </linearGradient>
          <linearGradient id={cream} x1="0" y1="0" x2="0" y2="1">
            <stop offset="0" stopColor={paint("cream", "#fff6e9")} />
            <stop offset="1" stopColor={paint("shade", "#f5d9b8")} />
          </linearGradient>
        </defs>
        <GroundShadow cy={224} rx={64} />
        <g className="cat-tail">
          <path
            d="M158 210c30 2 46-10 44-34-1-14-8-22-16-24"
            stroke={paint("dark", "#d98846")}
            strokeWidth="11"
            strokeLinecap="round"
            fill="none"
          />
          <path
            d="M195 158c-3-3-6-5-9-6"
            stroke={paint("shade", "#f5d9b8")}
            strokeWidth="10.6"
            strokeLinecap="round"
            fill="none"
          />
        </g>
        <path
          d="M82 216c-10-34 2-62 38-68 36 6 48 34 38 68-24 6-52 6-76 0Z"
          fill={`url(#${fur})`}
          stroke={edge}
          strokeWidth="1.6"
        />
        <ellipse cx="120" cy="190" rx="22" ry="24" fill={paint("cream", "#fff6e9")} />
      </>
    ),
    face: (
      <>
        <path
          d="M70 118c-2-20 4-34 10-42l-4-28c12 4 22 12 28 20 10-4 22-4 32 0 6-8 16-16 28-20l-4 28c6 8 12 22 10 42l6 10-8 2c-8 18-28 28-48 28s-40-10-48-28l-8-2Z"
          fill={`url(#${face})`}
          stroke={edge}
          strokeWidth="1.8"
          strokeLinejoin="round"
        />
        <path d="M81 56l3 20 12-8Z" fill={innerEar} />
        <path d="M83 63l2 9 6-4Z" fill="#fbd9d6" />
        <path d="M159 56l-3 20-12-8Z" fill={innerEar} />
        <path d="M157 63l-2 9-6-4Z" fill="#fbd9d6" />
        <path
          d="M120 70v13M109 72l2 10M131 72l-2 10"
          stroke={paint("dark", "#d98846")}
          strokeOpacity=".68"
          strokeWidth="3.4"
          strokeLinecap="round"
        />
        <ellipse cx="120" cy="132" rx="21" ry="14" fill={`url(#${cream})`} />
        <Cheeks left={88} right={152} y={129} />
        <Expression
          sleeping={sleeping}
          awake={<AwakeEyes left={101} right={139} y={114} rx={7} ry={8.5} />}
          sleep={<SleepingEyes left={101} right={139} y={116} colour="#6b4a3c" />}
        />
        <Nose x={120} y={126} />
        <Mouth x={120} y={133} colour="#7a5446" />
        <path
          d="M98 130l-24-4M98 135l-22 3M142 130l24-4M142 135l22 3"
          stroke={edge}
          strokeOpacity=".65"
          strokeWidth="1.2"
          strokeLinecap="round"
        />
      </>
    ),
    paws: (
      <>
        <ellipse cx="104" cy="215" rx="13" ry="9" fill={`url(#${face})`} stroke={edge} strokeWidth="1.5" />
        <ellipse cx="136" cy="215" rx="13" ry="9" fill={`url(#${face})`} stroke={edge} strokeWidth="1.5" />
        <ellipse cx="104" cy="218" rx="8" ry="5" fill={paint("cream", "#fff6e9")} />
        <ellipse cx="136" cy="218" rx="8" ry="5" fill={paint("cream", "#fff6e9")} />
        <path
          d="M100 219v3M108 219v3M132 219v3M140 219v3"
          stroke={paint("shade", "#e7c39c")}
          strokeWidth="1.5"
          strokeLinecap="round"
        />
      </>
    ),
  };
}

export function mochiCatLayers({ paint, sleeping, defId }: CatInput): CatLayers {
  const fur = defId("fur");
  const patch = defId("patch");
  const edge = paint("edge", "#bdb3b0");
  return {
    base: (
      <>
        <defs>
          <linearGradient id={fur} x1="0" y1="0" x2="0" y2="1">
            <stop offset="0" stopColor={paint("light", "#ffffff")} />
            <stop offset="1" stopColor={paint("main", "#f1ece8")} />
          </linearGradient>
          <linearGradient id={patch} x1="0" y1="0" x2="1" y2="1">
            <stop offset="0" stopColor={paint("shade", "#c9c4c6")} />
            <stop offset="1" stopColor={paint("dark", "#9b979d")} />
          </linearGradient>
        </defs>
        <GroundShadow cx={136} cy={221} rx={84} />
        <path
          d="M84 138c24-18 72-20 110-12 26 6 30 34 28 58-2 22-14 32-40 32H98c-26 0-34-20-32-40 1-16 6-30 18-38Z"
          fill={`url(#${fur})`}
          stroke={edge}
          strokeWidth="1.6"
        />
        <path
          d="M158 142c10-8 30-8 40 0 6 6 2 15-10 18-12 3-26 1-31-5-3-4-2-9 1-13Z"
          fill={`url(#${patch})`}
          opacity=".75"
        />
        <circle cx="196" cy="170" r="5" fill={`url(#${patch})`} opacity=".6" />
        <path
          d="M214 196c10 8 4 18-12 20-16 2-34 0-44-4"
          stroke={paint("dark", "#9b979d")}
          strokeWidth="9"
          strokeLinecap="round"
          fill="none"
        />
        <path
          d="M210 200c4 5 0 10-10 11"
          stroke={paint("shade", "#c9c4c6")}
          strokeWidth="3.6"
          strokeLinecap="round"
          fill="none"
        />
      </>
    ),
    face: (
      <>
        <path
          d="M64 148c0-18 6-30 14-36l-2-20c10 3 18 8 22 14 5-1 11-1 16 0 5-6 12-11 22-14l-2 20c8 6 14 18 14 36 0 24-18 40-42 40s-42-16-42-40Z"
          fill={`url(#${fur})`}
          stroke={edge}
          strokeWidth="1.7"
          strokeLinejoin="round"
        />
        <path d="M118 103c8-4 15-8 18-10l-2 19c-6-5-11-8-16-9Z" fill={`url(#${patch})`} />
        <path d="M80 98l2 13 8-6Z" fill={innerEar} />
        <path d="M128 98l-2 13-8-6Z" fill={innerEar} opacity=".8" />
        <path
          d="M99 114c2 3 6 3 8 0"
          stroke={edge}
          strokeOpacity=".5"
          strokeWidth="1.4"
          strokeLinecap="round"
          fill="none"
        />
        <Cheeks left={78} right={130} y={158} />
        <Expression
          sleeping={sleeping}
          awake={<AwakeEyes left={90} right={118} y={145} rx={6} ry={7} />}
          sleep={<SleepingEyes left={90} right={118} y={147} width={6.5} colour="#6e6468" fine="#9b8f94" />}
        />
        <Nose x={104} y={156} />
        <path d="M98 163q3 3 6 0q3 3 6 0" stroke={edge} strokeWidth="1.5" strokeLinecap="round" fill="none" />
      </>
    ),
    paws: (
      <>
        <ellipse cx="88" cy="211" rx="12" ry="7.5" fill={paint("cream", "#fffdfb")} stroke={edge} strokeWidth="1.4" />
        <ellipse cx="120" cy="212" rx="12" ry="7.5" fill={paint("cream", "#fffdfb")} stroke={edge} strokeWidth="1.4" />
        <path d="M84 212v3M92 212v3M116 213v3M124 213v3" stroke={edge} strokeWidth="1.3" strokeLinecap="round" />
      </>
    ),
  };
}

export function ragdollCatLayers({ paint, sleeping, defId }: CatInput): CatLayers {
  const fur = defId("fur");
  const mask = defId("mask");
  const tail = defId("tail");
  const eye = defId("eye");
  const edge = paint("edge", "#ad9480");
  const dark = paint("dark", "#7b5b4b");
  return {
    base: (
      <>
        <defs>
          <linearGradient id={fur} x1="0" y1="0" x2="0" y2="1">
            <stop offset="0" stopColor={paint("light", "#fffaf3")} />
            <stop offset="1" stopColor={paint("main", "#efe1cf")} />
          </linearGradient>
          <radialGradient id={mask} cx=".5" cy=".5" r=".5">
            <stop offset="0" stopColor={paint("dark", "#7b5b4b")} stopOpacity=".42" />
            <stop offset=".5" stopColor={paint("shade", "#c9ae98")} stopOpacity=".4" />
            <stop offset="1" stopColor={paint("shade", "#c9ae98")} stopOpacity="0" />
          </radialGradient>
          <linearGradient id={tail} x1="0" y1="0" x2="1" y2="1">
            <stop offset="0" stopColor={dark} />
            <stop offset="1" stopColor={dark} stopOpacity=".85" />
          </linearGradient>
          <radialGradient id={eye} cx=".45" cy=".4" r=".6">
            <stop offset="0" stopColor="#8fe0d4" />
            <stop offset="1" stopColor="#2e8c88" />
          </radialGradient>
        </defs>
        <GroundShadow cy={224} rx={66} />
        <path d="M156 214c26 2 46-8 48-30 1-14-6-26-14-30-6 10-4 22-10 32-6 8-18 12-26 14Z" fill={`url(#${tail})`} />
        <path
          d="M190 166c2 8 0 16-4 22"
          stroke={paint("shade", "#c9ae98")}
          strokeWidth="2.4"
          strokeLinecap="round"
          fill="none"
          opacity=".7"
        />
        <path
          d="M80 216c-10-36 4-64 40-70 36 6 50 34 40 70-26 7-54 7-80 0Z"
          fill={`url(#${fur})`}
          stroke={edge}
          strokeWidth="1.6"
        />
        <path
          d="M96 176c6 10 10 20 10 34M144 176c-6 10-10 20-10 34"
          stroke={edge}
          strokeWidth="1.2"
          strokeLinecap="round"
          fill="none"
          opacity=".6"
        />
        <ellipse cx="120" cy="176" rx="20" ry="12" fill={paint("shade", "#e6d4c2")} opacity=".7" />
      </>
    ),
    face: (
      <>
        <path
          d="M72 94 76 54c12 4 22 12 28 22ZM168 94l-4-40c-12 4-22 12-28 22Z"
          fill={dark}
          stroke={edge}
          strokeWidth="1.5"
          strokeLinejoin="round"
        />
        <path d="M80 64l2 18 10-8ZM160 64l-2 18-10-8Z" fill={innerEar} opacity=".75" />
        <ellipse cx="120" cy="108" rx="56" ry="46" fill={`url(#${fur})`} stroke={edge} strokeWidth="1.7" />
        <ellipse cx="101" cy="111" rx="19" ry="16" fill={`url(#${mask})`} />
        <ellipse cx="139" cy="111" rx="19" ry="16" fill={`url(#${mask})`} />
        <path
          d="M106 66c8 5 20 5 28 0-2 16-8 28-14 36-6-8-12-20-14-36Z"
          fill={paint("shade", "#d8c2ae")}
          opacity=".45"
        />
        <ellipse cx="111" cy="128" rx="12" ry="9" fill={paint("cream", "#fffcf6")} />
        <ellipse cx="129" cy="128" rx="12" ry="9" fill={paint("cream", "#fffcf6")} />
        <Expression
          sleeping={sleeping}
          awake={
            <>
              {[101, 139].map((x) => (
                <g key={x}>
                  <ellipse cx={x} cy={110} rx="8.5" ry="9" fill={dark} />
                  <ellipse cx={x} cy={111} rx="7" ry="7.6" fill={`url(#${eye})`} />
                  <ellipse cx={x} cy={111.5} rx="3" ry="5.2" fill="#20393b" />
                  <circle cx={x + 2.6} cy={107.5} r="2.3" fill="#fff" />
                  <circle cx={x - 2.4} cy={114.5} r="1" fill="#fff" opacity=".8" />
                </g>
              ))}
              <path d="M115 134q5 4 10 0" stroke="#6b4b42" strokeWidth="1.6" strokeLinecap="round" fill="none" />
            </>
          }
          sleep={<SleepingEyes left={101} right={139} y={112} colour="#4d3a33" fine="#f4e8dc" />}
        />
        <Cheeks left={86} right={154} y={126} />
        <Nose x={120} y={125} />
        <path
          d="M100 128l-26-3M100 133l-24 4M140 128l26-3M140 133l24 4"
          stroke={edge}
          strokeOpacity=".7"
          strokeWidth="1.1"
          strokeLinecap="round"
        />
      </>
    ),
    paws: (
      <>
        <ellipse cx="104" cy="215" rx="13" ry="9" fill={paint("cream", "#fffcf6")} stroke={edge} strokeWidth="1.4" />
        <ellipse cx="136" cy="215" rx="13" ry="9" fill={paint("cream", "#fffcf6")} stroke={edge} strokeWidth="1.4" />
        <path
          d="M99 214v3M104 213v4M109 214v3M131 214v3M136 213v4M141 214v3"
          stroke={paint("shade", "#c9ae98")}
          strokeWidth="1.3"
          strokeLinecap="round"
        />
        <path
          d="M98 220h12M130 220h12"
          stroke={paint("shade", "#c9ae98")}
          strokeWidth="1"
          strokeLinecap="round"
          opacity=".6"
        />
      </>
    ),
  };
}

interface BluebellInput {
  paint: Paint<BluebellRole>;
  sleeping: boolean;
  defId: (name: string) => string;
  showCollar: boolean;
  detail: "full" | "compact";
}

// The fur pile is the heaviest part of any drawing, so it is rebuilt only when
// its colours or detail change.
const FurPile = memo(function FurPile({ detail, colours }: { detail: "full" | "compact"; colours: string }) {
  const strokeColours = colours.split(",");
  return (
    <g data-fur="directional-pile">
      {bluebellFurStrokes.map((group, index) => (
        <path
          key={index}
          d={detail === "full" ? group.full : group.compact}
          stroke={strokeColours[index]}
          strokeWidth={group.width}
          strokeOpacity={group.opacity}
          strokeLinecap="round"
          fill="none"
        />
      ))}
    </g>
  );
});

export function bluebellLayers({ paint, sleeping, defId, showCollar, detail }: BluebellInput): CatLayers {
  const cream = defId("cream");
  const point = defId("point");
  const blue = defId("blue");
  const bell = defId("bell");
  const clip = defId("fur-clip");
  const softMask = defId("soft-mask");
  const face = defId("face");
  const edge = paint("edge", "#9d8a80");
  const headOutline = "M120 58c32 0 57 20 57 48s-25 48-57 48-57-20-57-48 25-48 57-48Z";
  const furColours = bluebellFurStrokes.map((group) => paint(group.role, group.stroke)).join(",");
  return {
    base: (
      <g data-layer="base">
        <defs>
          <linearGradient id={cream} x1="0" y1="0" x2="0" y2="1">
            <stop offset="0" stopColor={paint("light", "#ffffff")} />
            <stop offset=".55" stopColor={paint("main", "#f4eee8")} />
            <stop offset="1" stopColor={paint("shade", "#dcd2ca")} />
          </linearGradient>
          <linearGradient id={point} x1="0" y1="0" x2="1" y2="1">
            <stop offset="0" stopColor={paint("point", "#8c7468")} />
            <stop offset="1" stopColor={paint("dark", "#5e4b45")} />
          </linearGradient>
          <radialGradient id={blue} cx=".45" cy=".4" r=".62">
            <stop offset="0" stopColor="#b9e2ff" />
            <stop offset=".55" stopColor="#5f9fe4" />
            <stop offset="1" stopColor="#2f5fa8" />
          </radialGradient>
          <radialGradient id={bell} cx=".38" cy=".35" r=".7">
            <stop offset="0" stopColor="#fff1b0" />
            <stop offset=".6" stopColor="#e8bf52" />
            <stop offset="1" stopColor="#b98a2c" />
          </radialGradient>
        </defs>
        <GroundShadow cy={224} rx={66} />
        <path d="M156 214c26 2 46-8 48-30 1-14-6-26-14-30-6 10-4 22-10 32-6 8-18 12-26 14Z" fill={`url(#${point})`} />
        <path
          d="M80 216c-10-36 4-64 40-70 36 6 50 34 40 70-26 7-54 7-80 0Z"
          fill={`url(#${cream})`}
          stroke={edge}
          strokeWidth="1.5"
        />
        <path d="M146 160c8 6 12 16 12 26-4-8-8-14-14-18Z" fill={`url(#${point})`} opacity=".55" />
        <ellipse cx="120" cy="180" rx="22" ry="16" fill={paint("light", "#ffffff")} />
        <path
          d="M98 182c4 10 6 20 6 30M142 182c-4 10-6 20-6 30"
          stroke={edge}
          strokeWidth="1.1"
          strokeLinecap="round"
          fill="none"
          opacity=".55"
        />
      </g>
    ),
    face: (
      <g data-layer="face">
        <defs>
          <clipPath id={clip}>
            <path d={headOutline} />
          </clipPath>
          <radialGradient id={softMask} cx=".5" cy=".5" r=".5">
            <stop offset="0" stopColor={paint("dark", "#5e4b45")} stopOpacity=".7" />
            <stop offset=".35" stopColor={paint("point", "#8c7468")} stopOpacity=".55" />
            <stop offset=".7" stopColor={paint("highlight", "#e9cfc0")} stopOpacity=".3" />
            <stop offset="1" stopColor={paint("shade", "#dcd2ca")} stopOpacity="0" />
          </radialGradient>
          <linearGradient id={face} x1="0" y1="0" x2="0" y2="1">
            <stop offset="0" stopColor={paint("cream", "#fff8ee")} />
            <stop offset="1" stopColor={paint("main", "#f4eee8")} />
          </linearGradient>
        </defs>
        <path
          d="M70 92 74 48c14 6 26 14 32 24ZM170 92l-4-44c-14 6-26 14-32 24Z"
          fill={`url(#${point})`}
          stroke={edge}
          strokeWidth="1.4"
          strokeLinejoin="round"
        />
        <path d="M78 60l3 22 12-9ZM162 60l-3 22-12-9Z" fill={paint("highlight", "#e9cfc0")} />
        <path
          d="M82 70l5 5M84 66l4 7M158 70l-5 5M156 66l-4 7"
          stroke={paint("cream", "#fff8ee")}
          strokeWidth=".8"
          strokeLinecap="round"
          opacity=".9"
        />
        <path d={headOutline} fill={`url(#${face})`} stroke={edge} strokeWidth="1.5" />
        <g data-fur="outline" stroke={paint("main", "#f4eee8")} strokeWidth="1.3" strokeLinecap="round" fill="none">
          <path d="M64 112l-5 3M66 122l-5 4M70 131l-4 5M176 112l5 3M174 122l5 4M170 131l4 5M104 154l-2 5M120 155v5M136 154l2 5" />
        </g>
        <g clipPath={`url(#${clip})`}>
          <ellipse cx="100" cy="100" rx="22" ry="18" fill={`url(#${softMask})`} />
          <ellipse cx="140" cy="100" rx="22" ry="18" fill={`url(#${softMask})`} />
          <path
            d="M104 64c8 6 24 6 32 0 0 14-8 24-16 30-8-6-16-16-16-30Z"
            fill={paint("point", "#8c7468")}
            opacity=".35"
          />
          <FurPile detail={detail} colours={furColours} />
        </g>
        {sleeping ? (
          <g className="eyes-sleep" data-expression="sleep">
            <SleepingEyes left={100} right={140} y={108} colour="#4a3a44" />
          </g>
        ) : (
          <g className="eyes-awake" data-expression="awake">
            {[100, 140].map((x) => (
              <g key={x}>
                <ellipse cx={x} cy={107} rx="9" ry="9.6" fill="#3b2e36" />
                <ellipse cx={x} cy={107.5} rx="7.6" ry="8.2" fill={`url(#${blue})`} />
                <ellipse cx={x} cy={108} rx="3.2" ry="5.4" fill="#1d2438" />
                <circle cx={x + 2.8} cy={104} r="2.4" fill="#fff" />
                <circle cx={x - 2.6} cy={111} r="1.1" fill="#fff" opacity=".85" />
              </g>
            ))}
          </g>
        )}
        <g data-layer="muzzle">
          <ellipse cx="112" cy="127" rx="10" ry="7.5" fill={paint("shade", "#dcd2ca")} opacity=".55" />
          <ellipse cx="128" cy="127" rx="10" ry="7.5" fill={paint("shade", "#dcd2ca")} opacity=".55" />
          <path
            d="M108 126l-2 2M112 129l-1 2M132 126l2 2M128 129l1 2"
            stroke={paint("cream", "#fff8ee")}
            strokeWidth=".7"
            strokeLinecap="round"
          />
          <Nose x={120} y={122} />
          <Mouth x={120} y={129} colour="#6b4b52" />
        </g>
        <path
          d="M102 126l-26-4M102 131l-24 3M138 126l26-4M138 131l24 3"
          stroke={edge}
          strokeOpacity=".6"
          strokeWidth="1"
          strokeLinecap="round"
        />
        {showCollar ? (
          <g data-layer="default-collar" className="default-collar">
            <path d="M84 148c20 12 52 12 72 0l1 8c-20 14-54 14-74 0Z" fill="#4f86cf" />
            <path
              d="M88 153c18 9 46 9 64 0"
              stroke="#bcd9fb"
              strokeWidth="1.3"
              strokeDasharray="1.5 3"
              strokeLinecap="round"
              fill="none"
            />
            <circle cx="120" cy="162" r="3.2" fill="none" stroke="#fff3da" strokeWidth="1.8" />
            <circle cx="120" cy="171" r="6.5" fill={`url(#${bell})`} stroke="#a87b24" strokeWidth=".9" />
            <path
              d="M117.5 168.5a3 3 0 0 1 3-1.8"
              stroke="#fff8d8"
              strokeWidth="1.1"
              strokeLinecap="round"
              fill="none"
            />
            <path d="M120 172.5v3.5" stroke="#6d4c1c" strokeWidth="1.4" strokeLinecap="round" />
          </g>
        ) : null}
      </g>
    ),
    paws: (
      <g data-layer="front-paws">
        <ellipse cx="104" cy="215" rx="13" ry="9" fill={`url(#${point})`} stroke={edge} strokeWidth="1.2" />
        <ellipse cx="136" cy="215" rx="13" ry="9" fill={`url(#${point})`} stroke={edge} strokeWidth="1.2" />
        <ellipse cx="104" cy="218" rx="5" ry="3" fill={paint("point", "#8c7468")} opacity=".8" />
        <ellipse cx="136" cy="218" rx="5" ry="3" fill={paint("point", "#8c7468")} opacity=".8" />
        <path
          d="M99 213v3M109 213v3M131 213v3M141 213v3"
          stroke={paint("highlight", "#e9cfc0")}
          strokeWidth="1.1"
          strokeLinecap="round"
        />
      </g>
    ),
  };
}
