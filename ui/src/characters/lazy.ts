// The two lazily loaded parts of the page. Each is fetched at most once per page; the build turns
// these imports into preloads of the module, the shared manifest and (for the 3-D view) its style.

export const loadPreflight = () => import("./preflight").then((module) => module.preflightCharacter);

export const loadCompanionView = () => import("../companion/CompanionView");
