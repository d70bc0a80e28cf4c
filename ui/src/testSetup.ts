import { configure } from "@testing-library/dom";
import { afterEach } from "vitest";
import { takeMalformedReplies } from "./client/testing/fakeBridge";

// The test run shares a loaded machine with builds: a page that takes more than a second to show
// its first rows there is slow, not broken. Every findBy/waitFor waits up to five seconds.
configure({ asyncUtilTimeout: 5000 });

// A fake reply the back end would never send makes the test fail, whatever the page did with it.
afterEach(() => {
  const problems = takeMalformedReplies();
  if (problems.length > 0) throw new Error(`malformed fake replies:\n${problems.slice(0, 12).join("\n")}`);
});
