// The figures of bench/desktop_soak.mjs from its samples. A sample is
//   { phase: "use" | "hover", minute, showing?, settled?, levels: Map(process → { pss, own }) }
// in KiB, where `own` is the PSS less the pages of files. The file part is left out of every growth:
// it is the share of the libraries' pages that the process counts, and that share changes whenever
// any other process on the machine maps the same libraries (each WebKit program does), so it moves
// by tens of MiB with nothing of the program's own changing. What a page leaks is anonymous memory
// or shared memory, which stays in `own`.

const mean = (values) => values.reduce((sum, v) => sum + v, 0) / values.length;

/** The least-squares slope of y over x (0 for fewer than two distinct x). */
export function slope(points) {
  if (points.length < 2) return 0;
  const mx = mean(points.map((p) => p.x));
  const my = mean(points.map((p) => p.y));
  const sxx = points.reduce((sum, p) => sum + (p.x - mx) ** 2, 0);
  return sxx === 0 ? 0 : points.reduce((sum, p) => sum + (p.x - mx) * (p.y - my), 0) / sxx;
}

function levelOf(label, samples, key) {
  const values = samples.filter((s) => s.levels.has(label)).map((s) => s.levels.get(label)[key]);
  return values.length > 0 ? mean(values) : null;
}

/**
 * The samples of use that give the level at the reference: those of the `windowMinutes` before it,
 * or, when samples are further apart than that window (a short run), the last one at or before it.
 */
function referenceSamples(use, referenceMinutes, windowMinutes) {
  const around = use.filter((s) => s.minute > referenceMinutes - windowMinutes && s.minute <= referenceMinutes);
  if (around.length > 0) return around;
  const before = use.filter((s) => s.minute <= referenceMinutes);
  return before.length > 0 ? [before[before.length - 1]] : [];
}

/**
 * One row per process: its PSS after the first `referenceMinutes` of use (the mean over the
 * `windowMinutes` before), its own part then and at the end of use, its growth per hour after the
 * reference (the slope of the own part), and what the hover phase added (the settled levels before
 * and after) and its growth per 100 showings (the slope over the hover phase's samples).
 */
export function soakRows(samples, { labels, minutes, referenceMinutes, windowMinutes, showings }) {
  const use = samples.filter((s) => s.phase === "use");
  const hover = samples.filter((s) => s.phase === "hover");
  const rows = [];
  for (const label of labels) {
    const around = referenceSamples(use, referenceMinutes, windowMinutes);
    const pss = levelOf(label, around, "pss");
    if (pss === null) continue;
    const later = use
      .filter((s) => s.minute >= referenceMinutes && s.levels.has(label))
      .map((s) => ({ x: s.minute, y: s.levels.get(label).own }));
    const before = levelOf(
      label,
      hover.filter((s) => s.settled && s.showing === 0),
      "own",
    );
    const after = levelOf(
      label,
      hover.filter((s) => s.settled && s.showing === showings),
      "own",
    );
    const byShowing = hover
      .filter((s) => s.levels.has(label))
      .map((s) => ({ x: s.showing, y: s.levels.get(label).own }));
    rows.push({
      label,
      pss,
      own: levelOf(label, around, "own"),
      end: levelOf(
        label,
        use.filter((s) => s.minute > minutes - windowMinutes),
        "own",
      ),
      perHour: slope(later) * 60,
      added: before !== null && after !== null ? after - before : null,
      per100: slope(byShowing) * 100,
    });
  }
  return rows;
}

/**
 * Whether the rows meet the goals: under `hourShare` of the level an hour, under `perThousandKib`.
 * No rows (no sample of use at or before the reference) meet nothing.
 */
export function withinGoals(rows, showings, { hourShare = 0.1, perThousandKib = 10 * 1024 } = {}) {
  return (
    rows.length > 0 &&
    rows.every(
      (row) =>
        row.perHour <= hourShare * row.pss &&
        (showings === 0 || row.added === null || (row.added / showings) * 1000 < perThousandKib),
    )
  );
}

const mib = (kib) => (kib / 1024).toFixed(1);
const signedMib = (kib, digits = 1) => `${kib >= 0 ? "+" : ""}${(kib / 1024).toFixed(digits)}`;
const share = (part, whole) => `${part >= 0 ? "+" : ""}${((100 * part) / whole).toFixed(1)} %`;

/** The table the benchmark prints, MiB throughout, ratios to the PSS at the reference. */
export function soakTable(rows, { referenceMinutes, showings }) {
  const columns = [
    ["process", 22, (r) => r.label],
    [`PSS at ${referenceMinutes} min`, 15, (r) => mib(r.pss)],
    ["own then", 10, (r) => mib(r.own)],
    ["own at end", 11, (r) => (r.end === null ? "-" : mib(r.end))],
    ["growth/hour", 13, (r) => signedMib(r.perHour)],
    ["ratio", 11, (r) => share(r.perHour, r.pss)],
    [`${showings} showings`, 15, (r) => (r.added === null ? "-" : signedMib(r.added))],
    ["per 100", 10, (r) => signedMib(r.per100, 2)],
    ["ratio", 10, (r) => share(r.per100, r.pss)],
  ];
  const cell = (text, width, first) => (first ? String(text).padEnd(width) : String(text).padStart(width));
  const lines = [columns.map(([title, width], i) => cell(title, width, i === 0)).join("")];
  for (const row of rows) lines.push(columns.map(([, width, value], i) => cell(value(row), width, i === 0)).join(""));
  return lines.join("\n");
}
