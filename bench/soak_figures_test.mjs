// The soak benchmark's figures: where its reference level comes from, and that a run without figures
// never reads as having met its goals. Run by CTest (bench.soak_figures) with node --test.
import assert from "node:assert/strict";
import { test } from "node:test";
import { soakRows, withinGoals } from "./soak_figures.mjs";

const use = (minute, own) => ({ phase: "use", minute, levels: new Map([["page", { pss: own + 100, own }]]) });
const rowsOf = (samples, referenceMinutes, windowMinutes) =>
  soakRows(samples, { labels: ["page"], minutes: 2, referenceMinutes, windowMinutes, showings: 0 });

test("the reference level is the mean of the window before it, or the last sample when none is inside", () => {
  const samples = [use(0, 500), use(0.5, 600), use(0.9, 610), use(1, 630), use(2, 640)];
  const cases = [
    { referenceMinutes: 1, windowMinutes: 0.25, own: 620 },
    { referenceMinutes: 0.75, windowMinutes: 0.1, own: 600 },
  ];
  for (const { referenceMinutes, windowMinutes, own } of cases) {
    const [row] = rowsOf(samples, referenceMinutes, windowMinutes);
    assert.equal(row.own, own, `reference at ${referenceMinutes} min`);
    assert.equal(row.pss, own + 100);
  }
});

test("a run with no sample of use by its reference has no figures and meets no goal", () => {
  const rows = rowsOf([use(1, 600), use(2, 600)], 0.5, 0.25);
  assert.deepEqual(rows, []);
  assert.equal(withinGoals(rows, 0), false);
  assert.equal(withinGoals(rowsOf([use(0.5, 600), use(2, 600)], 0.5, 0.25), 0), true);
});
