// The wall clock in ms, renewed every `intervalMs` (a second by default), so that labels and
// countdowns move on between loads.
import { useEffect, useState } from "react";

export function useWallClock(intervalMs = 1000): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const timer = window.setInterval(() => setNow(Date.now()), intervalMs);
    return () => window.clearInterval(timer);
  }, [intervalMs]);
  return now;
}
