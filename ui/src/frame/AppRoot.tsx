// The root of the interface: start-up, status poll, window title and the layout of the window.
import { useEffect } from "react";
import { CalibrationDialog } from "../calibration/CalibrationDialog";
import { ConfirmDialog } from "../common/ConfirmDialog";
import { FlagDialogBoundary } from "../common/DialogBoundary";
import { ErrorBoundary } from "../common/ErrorBoundary";
import { exposeFiles } from "../files/workflows";
import { InfoDialog, ShowDialogs, UpdateBar } from "../files/ShowDialogs";
import { AddFixturesDialog } from "../library/AddFixturesDialog";
import { LivePage } from "../live/LivePage";
import { ShortcutLayer } from "../live/ShortcutLayer";
import { AutoProgramDialog } from "../auto/AutoProgramDialog";
import { AutoUseMenu } from "../patch/AutoUseMenu";
import { PatchDialog } from "../patch/PatchDialog";
import { PlanEditorDialog } from "../planEditor/PlanEditorDialog";
import { useWindowKeys } from "../menus/keys";
import { MenuBar } from "../menus/MenuBar";
import { Toast } from "../common/Toast";
import { OutputsDialog } from "../outputs/OutputsDialog";
import { TubesDialog } from "../outputs/TubesDialog";
import { PalettesBar } from "../programmer/PalettesBar";
import { ExecutorsDialog } from "../scenes/ExecutorsDialog";
import { ExecutorStrip } from "../scenes/ExecutorStrip";
import { RecordSceneDialog } from "../scenes/RecordSceneDialog";
import { showStore } from "../show/showStore";
import { useUiStore } from "../stores/uiStore";
import { useStatusPoll } from "./polling";
import { LeftView } from "./LeftView";
import { SidePanel } from "./SidePanel";
import { runStartup } from "./startup";
import { TopBar } from "./TopBar";
import { useWindowTitle } from "./windowTitle";
import "./frame.css";

// The strict mode mounts twice while developing; the core must see one start-up.
let started = false;

export function AppRoot() {
  const mode = useUiStore((s) => s.mode);
  const view = useUiStore((s) => s.view);
  const name = showStore((s) => s.show.name);
  const dirty = useUiStore((s) => s.status?.file.dirty === true);

  useEffect(() => {
    if (started) return;
    started = true;
    exposeFiles();
    void runStartup();
  }, []);
  useStatusPoll();
  useWindowKeys();
  useWindowTitle(name, dirty);

  const prog = mode === "prog";
  return (
    <div className={`app app--${mode}`}>
      <TopBar menus={<MenuBar />} />
      <ErrorBoundary>
        <ShortcutLayer />
      </ErrorBoundary>
      <ErrorBoundary>
        <UpdateBar />
      </ErrorBoundary>
      {prog && view.pools ? (
        <div className="pools">
          <ErrorBoundary>
            <PalettesBar />
          </ErrorBoundary>
        </div>
      ) : null}
      <div className="middle">
        <LeftView big={prog && !view.side} />
        {prog && view.side ? (
          <div className="side">
            <ErrorBoundary>
              <SidePanel />
            </ErrorBoundary>
          </div>
        ) : null}
        {!prog ? (
          <div className="live">
            <ErrorBoundary>
              <LivePage />
            </ErrorBoundary>
          </div>
        ) : null}
      </div>
      {view.execs ? (
        <div className="execs" aria-label="Exécuteurs">
          <ErrorBoundary className="execs__failed">
            <ExecutorStrip />
          </ErrorBoundary>
        </div>
      ) : null}
      {/* Every dialog is mounted here for the page's life and shown by its flag. */}
      <ErrorBoundary>
        <AddFixturesDialog />
      </ErrorBoundary>
      <ErrorBoundary>
        <PatchDialog />
      </ErrorBoundary>
      <FlagDialogBoundary flag="tubesOpen" title="Tubes LED">
        <TubesDialog />
      </FlagDialogBoundary>
      <FlagDialogBoundary flag="artnetOpen" title="Sorties DMX">
        <OutputsDialog />
      </FlagDialogBoundary>
      <FlagDialogBoundary flag="recordOpen" title="Enregistrer la scène">
        <RecordSceneDialog />
      </FlagDialogBoundary>
      <FlagDialogBoundary flag="scenesOpen" title="Exécuteurs">
        <ExecutorsDialog />
      </FlagDialogBoundary>
      <FlagDialogBoundary flag="calibOpen" title="Calibration">
        <CalibrationDialog />
      </FlagDialogBoundary>
      <FlagDialogBoundary flag="planOpen" title="Plan de la salle">
        <PlanEditorDialog />
      </FlagDialogBoundary>
      <ShowDialogs />
      <InfoDialog />
      <FlagDialogBoundary flag="autoOpen" title="Programmation automatique">
        <AutoProgramDialog />
      </FlagDialogBoundary>
      <ErrorBoundary>
        <AutoUseMenu />
      </ErrorBoundary>
      <ConfirmDialog />
      <Toast />
    </div>
  );
}
