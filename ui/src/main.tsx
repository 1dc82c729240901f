// Entry of the console's page: the style sheet with its fonts, the page-wide handlers, and the root.
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "./styles/index.css";
import { AppRoot } from "./frame/AppRoot";
import { registerDocumentHandlers } from "./frame/pageHandlers";
import { pageSplash } from "./frame/splash";
import { coreBridge } from "./core/coreBridge";
import { kMissingBridgeText, pageMode } from "./shell/pageMode";
import { connectShowStore } from "./show/core";
import { useUiStore } from "./stores/uiStore";

registerDocumentHandlers();

if (pageMode() === "missing-bridge") {
  // The console would look alive while nothing leaves the machine: the splash says so instead.
  pageSplash.fail(kMissingBridgeText);
} else {
  connectShowStore({ core: coreBridge, toast: (text) => useUiStore.getState().showToast(text) });
  pageSplash.armSafety();
  const root = document.getElementById("root");
  if (root) {
    createRoot(root).render(
      <StrictMode>
        <AppRoot />
      </StrictMode>,
    );
  }
}
