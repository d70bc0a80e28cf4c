import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
// The theme comes first so that the pages' own sheets can refine it.
import "./theme/app.css";
import { trackFocusSource } from "./theme/focusSource";
import App from "./App";
import { paintsOnCpu } from "./client";
import { setPetMotionMode } from "./pet";
import { PrivacyProvider } from "./privacy/PrivacyProvider";

trackFocusSource();
// Before the first render, so that a pet never starts in the other mode.
setPetMotionMode(paintsOnCpu() ? "held" : "eased");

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
