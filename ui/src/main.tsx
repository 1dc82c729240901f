// Entry of the console's page: the style sheet with its fonts, and the React root in #root.
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "./styles/index.css";

// The interface mounts here; until it does, the page keeps showing its splash.
function AppRoot() {
  return null;
}

const root = document.getElementById("root");
if (root) {
  createRoot(root).render(
    <StrictMode>
      <AppRoot />
    </StrictMode>,
  );
}
