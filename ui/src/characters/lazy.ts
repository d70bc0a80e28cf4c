// The character preflight, loaded lazily: fetched at most once per page, by the first claim or
// switch that needs it; the build turns the import into preloads of the module and the shared
// manifest. (The other lazy part, the 3-D view, is loaded where it is shown: petwindow/CompanionSlot.)

export const loadPreflight = () => import("./preflight").then((module) => module.preflightCharacter);
