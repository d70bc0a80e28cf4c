// Cutting a list into pages. A page number beyond the end shows the last page, one that is not a
// whole number at least 1 counts as the first, and an empty list has one (empty) page.

export interface PageSlice<T> {
  items: T[];
  page: number;
  pageSize: number;
  totalPages: number;
  totalCount: number;
  /** 1-based positions of the first and last entry shown; both 0 for an empty list. */
  start: number;
  end: number;
}

export const DEFAULT_PAGE_SIZE = 4;

export function paginate<T>(entries: readonly T[], page: number, pageSize: number = DEFAULT_PAGE_SIZE): PageSlice<T> {
  const size = Number.isFinite(pageSize) && pageSize >= 1 ? Math.floor(pageSize) : DEFAULT_PAGE_SIZE;
  const totalCount = entries.length;
  const totalPages = Math.max(1, Math.ceil(totalCount / size));
  const asked = Number.isFinite(page) ? Math.floor(page) : 1;
  const shown = Math.min(totalPages, Math.max(1, asked));
  const first = (shown - 1) * size;
  return {
    items: entries.slice(first, first + size),
    page: shown,
    pageSize: size,
    totalPages,
    totalCount,
    start: totalCount === 0 ? 0 : first + 1,
    end: Math.min(shown * size, totalCount),
  };
}
