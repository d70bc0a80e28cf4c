// The small picture of a care template, on the care cards, in the rule list and on the reminder
// card: a cup of water, a lunch box, or a stretching figure (for "stretch" and any id the pages do
// not know). It is decoration only, so assistive technology skips it.

const LILAC = "#b9a3c8";
const BLUE = "#91b1c2";
const TAN = "#c4a180";
const GREEN = "#94a781";

function WaterPicture() {
  return (
    <>
      <path d="M35 24c-3.2-3 3.2-5.2 0-9.5" fill="none" stroke={LILAC} strokeWidth="2" strokeLinecap="round" />
      <path d="M44 24c-3.2-3 3.2-5.2 0-9.5" fill="none" stroke={LILAC} strokeWidth="2" strokeLinecap="round" />
      <path d="M52 36h3.5a6.5 6.5 0 0 1 0 13H51" fill="none" stroke={BLUE} strokeWidth="3" strokeLinecap="round" />
      <path
        d="M24 29h31l-3.6 32.4a4.5 4.5 0 0 1-4.5 4H32.1a4.5 4.5 0 0 1-4.5-4z"
        fill="#f7fbfc"
        stroke={BLUE}
        strokeWidth="3"
        strokeLinejoin="round"
      />
      <path d="M26.7 42h25.6l-2.3 19.2a2.4 2.4 0 0 1-2.4 2.1H31.4a2.4 2.4 0 0 1-2.4-2.1z" fill="#c4dbe5" />
      <path d="M31.5 45.5v12" stroke="#ffffff" strokeWidth="2.6" strokeLinecap="round" opacity="0.9" />
      <path d="M18 71h44" stroke={LILAC} strokeWidth="2.6" strokeLinecap="round" />
    </>
  );
}

function LunchPicture() {
  return (
    <>
      <path d="M60 16l6.5 46M66.5 15l6 46" stroke="#b28d6c" strokeWidth="2.6" strokeLinecap="round" />
      <rect x="9" y="29" width="46" height="36" rx="9" fill="#fffaf3" stroke={TAN} strokeWidth="3" />
      <path d="M32 30.5v33M10.5 47h43" stroke={TAN} strokeWidth="2" strokeLinecap="round" />
      <path d="M14.5 43.5c0-5.6 3.3-8.5 7-8.5s7 2.9 7 8.5z" fill="#ffffff" stroke="#e3d3bf" strokeWidth="1.6" />
      <path d="M36.5 43c1.5-6.8 7.4-9.4 13.5-8.4-1 6.4-6.4 9.4-13.5 8.4z" fill="#c8d7b4" />
      <path d="M37.5 42.2l9.6-5.3" stroke={GREEN} strokeWidth="1.4" strokeLinecap="round" />
      <circle cx="21.5" cy="56" r="5.6" fill="#f4d6bd" stroke={TAN} strokeWidth="1.6" />
      <path d="M6 71h66" stroke={LILAC} strokeWidth="2.6" strokeLinecap="round" />
    </>
  );
}

function StretchPicture() {
  return (
    <>
      <path d="M17 38a18 18 0 0 1 6-16" fill="none" stroke={LILAC} strokeWidth="2.2" strokeLinecap="round" />
      <path d="M63 38a18 18 0 0 0-6-16" fill="none" stroke={LILAC} strokeWidth="2.2" strokeLinecap="round" />
      <g stroke={GREEN} strokeWidth="6" strokeLinecap="round" strokeLinejoin="round" fill="none">
        <path d="M40 31v18" />
        <path d="M40 34l-11-12M40 34l11-12" />
        <path d="M40 49l-7.5 16M40 49l7.5 16" />
      </g>
      <circle cx="40" cy="20.5" r="7" fill="#e4eddb" stroke={GREEN} strokeWidth="2.6" />
      <path d="M65 48q1.3 5.7 7 7-5.7 1.3-7 7-1.3-5.7-7-7 5.7-1.3 7-7z" fill="#cbb5da" />
    </>
  );
}

export function TaskIllustration({ templateId }: { templateId: string }) {
  return (
    <svg
      className="task-illustration-svg"
      viewBox="0 0 80 80"
      aria-hidden="true"
      focusable="false"
      data-template={templateId}
    >
      {templateId === "water" ? <WaterPicture /> : templateId === "lunch" ? <LunchPicture /> : <StretchPicture />}
    </svg>
  );
}

export default TaskIllustration;
