// "上一页" / "{page} / {pages} 页 · {total}条" / "下一页" under a paged list. The caller keeps
// the page number; `paginate` gives the numbers shown here.
import "./Pager.css";

export interface PagerProps {
  page: number;
  totalPages: number;
  totalCount: number;
  onPage: (page: number) => void;
  disabled?: boolean;
  /** Extra classes for the row (the page's own spacing). */
  className?: string;
}

export function Pager({ page, totalPages, totalCount, onPage, disabled = false, className }: PagerProps) {
  return (
    <div className={className ? `list-pager ${className}` : "list-pager"}>
      <button
        type="button"
        className="button secondary"
        disabled={disabled || page <= 1}
        onClick={() => onPage(page - 1)}
      >
        上一页
      </button>
      <span>
        {page} / {totalPages} 页 · {totalCount}条
      </span>
      <button
        type="button"
        className="button secondary"
        disabled={disabled || page >= totalPages}
        onClick={() => onPage(page + 1)}
      >
        下一页
      </button>
    </div>
  );
}
