import { describe, expect, it } from "vitest";
import { paginate } from "./paginate";

const entries = (n: number) => Array.from({ length: n }, (_, i) => i + 1);

describe("paginate", () => {
  it.each([
    // entries, page asked, size, page shown, pages, start, end
    [9, 3, 4, 3, 3, 9, 9],
    [9, 7, 4, 3, 3, 9, 9],
    [0, 1, 4, 1, 1, 0, 0],
    [11, 0, 5, 1, 3, 1, 5],
    [11, 2.7, 5, 2, 3, 6, 10],
    [11, Number.NaN, 5, 1, 3, 1, 5],
    [11, 2, 0, 2, 3, 5, 8],
    [11, 1, 2.9, 1, 6, 1, 2],
  ])(
    "%d entries, page %d of size %d: page %d of %d, entries %d to %d",
    (count, asked, size, page, pages, start, end) => {
      const slice = paginate(entries(count), asked, size);
      expect([slice.page, slice.totalPages, slice.start, slice.end]).toEqual([page, pages, start, end]);
      expect(slice.items).toEqual(count === 0 ? [] : entries(count).slice(start - 1, end));
      expect(slice.totalCount).toBe(count);
    },
  );
});
