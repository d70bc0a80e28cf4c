import { configure } from "@testing-library/dom";
import { afterEach } from "vitest";
import { takeMalformedReplies } from "./client/testing/fakeBridge";
import { WAIT_LIMIT_MS } from "./testing/patience";

// The test run shares a loaded machine with builds: a page that takes more than a second to show
// its first rows there is slow, not broken (see testing/patience.ts).
configure({ asyncUtilTimeout: WAIT_LIMIT_MS });

// A fake reply the back end would never send makes the test fail, whatever the page did with it.
afterEach(() => {
  const problems = takeMalformedReplies();
  if (problems.length > 0) throw new Error(`malformed fake replies:\n${problems.slice(0, 12).join("\n")}`);
});
