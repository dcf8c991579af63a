import { useCallback, useEffect } from 'react';
import type { Host } from '../../shared/host';
import { REGION_REPORT_MS } from '../engine/constants';
import type { RegionInput } from '../../shared/commands';

/** The rectangles of every element that takes clicks, in device pixels of the window. */
export function collectInteractiveRegions(
  doc: Document = document,
  ratio = window.devicePixelRatio || 1,
): RegionInput[] {
  return Array.from(doc.querySelectorAll('.ol-interactive')).map((el) => {
    const r = el.getBoundingClientRect();
    return { x: r.left * ratio, y: r.top * ratio, w: r.width * ratio, h: r.height * ratio };
  });
}

/** Tells the host where the overlay takes clicks; everywhere else clicks reach the game. */
export function useInteractiveRegions(host: Host): () => void {
  const report = useCallback(() => {
    host.invoke('set_interactive_regions', { regions: collectInteractiveRegions() }).catch(() => {});
  }, [host]);

  useEffect(() => {
    report();
    window.addEventListener('resize', report);
    const timer = setInterval(report, REGION_REPORT_MS);
    return () => {
      window.removeEventListener('resize', report);
      clearInterval(timer);
    };
  }, [report]);

  return report;
}
