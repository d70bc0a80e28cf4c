// A row of mutually exclusive filter buttons (aria-pressed marks the chosen one), each with an
// optional count. The caller's class gives the row its look; `children` follow the buttons (a
// select that narrows the same list, for instance).
import type { ReactNode } from "react";

export interface FilterChip<V extends string> {
  value: V;
  label: string;
  count?: number;
}

export interface FilterChipsProps<V extends string> {
  /** The group's accessible name. */
  label: string;
  options: readonly FilterChip<V>[];
  value: V;
  onChange: (value: V) => void;
  className?: string;
  disabled?: boolean;
  children?: ReactNode;
}

export function FilterChips<V extends string>({
  label,
  options,
  value,
  onChange,
  className,
  disabled = false,
  children,
}: FilterChipsProps<V>) {
  return (
    <div className={className} role="group" aria-label={label}>
      {options.map((option) => (
        <button
          key={option.value}
          type="button"
          aria-pressed={option.value === value}
          disabled={disabled}
          onClick={() => onChange(option.value)}
        >
          {option.label}
          {option.count !== undefined && (
            <>
              {" "}
              <small>{option.count}</small>
            </>
          )}
        </button>
      ))}
      {children}
    </div>
  );
}
