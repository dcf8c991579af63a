import { useEffect, useLayoutEffect } from 'react';
import type { Host } from '../../shared/host';
import type { OverlayController } from '../engine/controller';
import { AllKnownChip } from './AllKnownChip';
import { ControllerContext, useOverlay } from './context';
import { PanelBox } from './PanelBox';
import { RegionFrame } from './RegionFrame';
import { SelectionLayer } from './SelectionLayer';
import { SubtitleBox } from './SubtitleBox';
import { Toolbar } from './toolbar/Toolbar';
import { useInteractiveRegions } from './useInteractiveRegions';

/** While the toolbar or the caption box is dragged, this layer keeps the pointer on the page. */
function DragLayer() {
  const dragging = useOverlay((s) => s.toolbarDragging || s.subDragging);
  if (!dragging) return null;
  return (
    <div
      data-testid="drag-layer"
      className="ol-interactive pointer-events-auto fixed inset-0 z-[900] cursor-grabbing"
    />
  );
}

function Screen({ report }: { report: () => void }) {
  const selecting = useOverlay((s) => s.selecting);
  const region = useOverlay((s) => s.region);
  const collapsed = useOverlay((s) => s.collapsed);
  const quickOpen = useOverlay((s) => s.quickOpen);
  const toolbarDragging = useOverlay((s) => s.toolbarDragging);
  const toolbarPos = useOverlay((s) => s.toolbarPos);
  const mode = useOverlay((s) => s.displayMode);
  const translation = useOverlay((s) => s.translation);
  const subPos = useOverlay((s) => s.subPos);
  const subHidden = useOverlay((s) => s.subHidden);
  const subDragging = useOverlay((s) => s.subDragging);

  // Whatever moves or shows an element that takes clicks is reported at once.
  useEffect(report, [
    report,
    selecting,
    region,
    collapsed,
    quickOpen,
    toolbarDragging,
    toolbarPos,
    mode,
    translation,
    subPos,
    subHidden,
    subDragging,
  ]);

  return (
    <div className="pointer-events-none fixed inset-0 overflow-hidden" data-testid="overlay-root">
      <RegionFrame />
      <PanelBox />
      <AllKnownChip />
      <SubtitleBox />
      <Toolbar />
      <DragLayer />
      {selecting && <SelectionLayer />}
    </div>
  );
}

export function OverlayApp({ controller, host }: { controller: OverlayController; host: Host }) {
  const report = useInteractiveRegions(host);

  // Started as soon as the overlay is in the document, not after its first frame is painted:
  // the host answers its first questions while that frame is laid out and drawn.
  useLayoutEffect(() => controller.setRegionReporter(report), [controller, report]);
  useLayoutEffect(() => controller.start(), [controller]);
  useEffect(() => {
    const onFocus = () => void controller.refreshOcrLangs();
    window.addEventListener('focus', onFocus);
    return () => window.removeEventListener('focus', onFocus);
  }, [controller]);

  return (
    <ControllerContext.Provider value={controller}>
      <Screen report={report} />
    </ControllerContext.Provider>
  );
}
