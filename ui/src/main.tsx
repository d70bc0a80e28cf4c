import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
// The theme comes first so that the pages' own sheets can refine it.
import "./theme/app.css";
import { trackFocusSource } from "./theme/focusSource";
import App from "./App";
import { PrivacyProvider } from "./privacy/PrivacyProvider";

trackFocusSource();

const root = document.getElementById("root");
if (root) {
  createRoot(root).render(
    <StrictMode>
      <PrivacyProvider>
        <App />
      </PrivacyProvider>
    </StrictMode>,
  );
}
