// The page entry's root component; it lives with the main window's shell in app/.
export { App as default, LoadingScreen } from "./app/App";
