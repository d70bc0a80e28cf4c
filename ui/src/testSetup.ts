import { configure } from "@testing-library/dom";

// The test run shares a loaded machine with builds: a page that takes more than a second to show
// its first rows there is slow, not broken. Every findBy/waitFor waits up to five seconds.
configure({ asyncUtilTimeout: 5000 });
