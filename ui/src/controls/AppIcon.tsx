import type { ReactNode } from "react";

// Every icon is a handful of stroked line elements in a 24 x 24 box; the stroke
// colour comes from the surrounding text so icons follow every button state.
const icons = {
  all: (
    <>
      <rect x="4" y="4" width="6.5" height="6.5" rx="1.8" />
      <rect x="13.5" y="4" width="6.5" height="6.5" rx="1.8" />
      <rect x="4" y="13.5" width="6.5" height="6.5" rx="1.8" />
      <rect x="13.5" y="13.5" width="6.5" height="6.5" rx="1.8" />
    </>
  ),
  head: (
    <>
      <path d="M5.5 15a6.5 6.5 0 0 1 13 0" />
      <path d="M12 8.5V6.2" />
      <rect x="3.5" y="15" width="17" height="4" rx="2" />
      <path d="M8 16.4v1.2M12 16.4v1.2M16 16.4v1.2" />
    </>
  ),
  clothes: (
    <>
      <path d="M9 4 4 7l1.8 4 2.2-1V20h8V10l2.2 1L20 7l-5-3a3 3 0 0 1-6 0Z" />
      <path d="M12 9.5V20" />
      <path d="M9.7 13h.6M9.7 16h.6" />
    </>
  ),
  neck: (
    <>
      <path d="M4.5 8.5c4.5 2.6 10.5 2.6 15 0" />
      <path d="M4.5 8.5c.3 2 .9 3.2 2 3.8 3.5 1.6 7.5 1.6 11 0 1.1-.6 1.7-1.8 2-3.8" />
      <path d="M14.5 12.5 15.8 20l2.6-1-1.4-6.9" />
    </>
  ),
  face: (
    <>
      <circle cx="7.5" cy="13" r="3.5" />
      <circle cx="16.5" cy="13" r="3.5" />
      <path d="M11 12.4a1.6 1.6 0 0 1 2 0" />
      <path d="M4 12.2 2.6 9.5M20 12.2l1.4-2.7" />
    </>
  ),
  skin: (
    <>
      <path d="M12 3.5s-6 6.6-6 10.7a6 6 0 0 0 12 0C18 10.1 12 3.5 12 3.5Z" />
      <path d="M9.3 14.6a2.9 2.9 0 0 0 2.2 2.6" />
    </>
  ),
  filter: (
    <>
      <path d="M4 8h16M4 16h16" />
      <circle cx="9" cy="8" r="2.2" />
      <circle cx="15" cy="16" r="2.2" />
    </>
  ),
  search: (
    <>
      <circle cx="10.5" cy="10.5" r="6" />
      <path d="m15 15 5 5" />
    </>
  ),
  close: <path d="M6.5 6.5l11 11M17.5 6.5l-11 11" />,
  check: <path d="m5 12.5 4.5 4.5L19 7.5" />,
  "chevron-left": <path d="m14.5 6-6 6 6 6" />,
  "chevron-right": <path d="m9.5 6 6 6-6 6" />,
  "chevron-down": <path d="m6 9.5 6 6 6-6" />,
  undo: (
    <>
      <path d="M9 7.5 4.5 12 9 16.5" />
      <path d="M4.5 12H15a4.5 4.5 0 0 1 0 9h-2" />
    </>
  ),
  coin: (
    <>
      <circle cx="12" cy="12" r="8.5" />
      <path d="M12 7.2c.5 2.9 1.9 4.3 4.8 4.8-2.9.5-4.3 1.9-4.8 4.8-.5-2.9-1.9-4.3-4.8-4.8 2.9-.5 4.3-1.9 4.8-4.8Z" />
    </>
  ),
  refresh: (
    <>
      <path d="M19 11a7 7 0 0 0-12.6-3.6" />
      <path d="M6.2 4.2v3.4h3.4" />
      <path d="M5 13a7 7 0 0 0 12.6 3.6" />
      <path d="M17.8 19.8v-3.4h-3.4" />
    </>
  ),
  "arrow-up-right": (
    <>
      <path d="M7 17 17 7" />
      <path d="M9 7h8v8" />
    </>
  ),
  lock: (
    <>
      <rect x="5" y="10.5" width="14" height="10" rx="2.5" />
      <path d="M8.5 10.5V8a3.5 3.5 0 0 1 7 0v2.5" />
      <path d="M12 14.5v2.2" />
    </>
  ),
  info: (
    <>
      <circle cx="12" cy="12" r="8.5" />
      <path d="M12 11v5.5" />
      <path d="M12 7.8v.1" />
    </>
  ),
  bag: (
    <>
      <path d="M5.5 8.5h13l-1 11.5h-11Z" />
      <path d="M9 10.5V7a3 3 0 0 1 6 0v3.5" />
    </>
  ),
  sparkle: (
    <>
      <path d="M10 5c.7 4 2.4 5.8 6.5 6.5-4.1.7-5.8 2.4-6.5 6.5-.7-4.1-2.4-5.8-6.5-6.5 4.1-.7 5.8-2.5 6.5-6.5Z" />
      <path d="M18 3.5v4M16 5.5h4" />
    </>
  ),
  overview: (
    <>
      <circle cx="12" cy="12" r="8.5" />
      <path d="M12 7.5V12l3 2" />
    </>
  ),
  heart: <path d="M12 19.5s-7.5-4.4-7.5-9.6A4.1 4.1 0 0 1 12 7.6a4.1 4.1 0 0 1 7.5 2.3c0 5.2-7.5 9.6-7.5 9.6Z" />,
  calendar: (
    <>
      <rect x="4" y="5.5" width="16" height="14.5" rx="2.5" />
      <path d="M8.5 3.5v4M15.5 3.5v4" />
      <path d="M4 10h16" />
      <path d="M8 13.8h.1M12 13.8h.1M16 13.8h.1M8 17h.1M12 17h.1" />
    </>
  ),
  settings: (
    <>
      <circle cx="12" cy="12" r="2.8" />
      <path d="M12 3.5l1.4 2.1 2.5-.6.7 2.4 2.4.7-.6 2.5 2.1 1.4-2.1 1.4.6 2.5-2.4.7-.7 2.4-2.5-.6L12 20.5l-1.4-2.1-2.5.6-.7-2.4-2.4-.7.6-2.5L3.5 12l2.1-1.4-.6-2.5 2.4-.7.7-2.4 2.5.6Z" />
    </>
  ),
} satisfies Record<string, ReactNode>;

export type IconName = keyof typeof icons;

export const iconNames = Object.keys(icons) as IconName[];

export interface AppIconProps {
  name: IconName | (string & {});
  className?: string;
  size?: number;
}

export function AppIcon({ name, className, size = 18 }: AppIconProps) {
  const body = Object.hasOwn(icons, name) ? icons[name as IconName] : null;
  return (
    <svg
      className={className ? `app-icon ${className}` : "app-icon"}
      data-icon={name}
      width={size}
      height={size}
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      strokeWidth={1.75}
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
      focusable="false"
    >
      {body}
    </svg>
  );
}
