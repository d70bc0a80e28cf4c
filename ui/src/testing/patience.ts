// How long the tests wait for what they expect. The suite runs on shared and small machines (two
// cores in CI, eight shared by several builds here), where a render that takes 50 ms alone can take
// seconds: a slow page is not a broken one. A test waits on the condition itself, never a fixed
// time, so these limits cost nothing while the test passes and only bound how long a broken one
// hangs before it reports what it was waiting for.

/** Every findBy/waitFor of Testing Library and every waitLong. */
export const WAIT_LIMIT_MS = 20_000;

/** A whole test, or a hook; several waits in a row fit in it. */
export const TEST_LIMIT_MS = 120_000;
