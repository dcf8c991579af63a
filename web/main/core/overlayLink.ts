// What the main window says to the overlay window and to the host about it. Each
// operation rejects when the host does; callers decide whether that matters.
import type { OverlayAppearance } from '../../shared/appearance';
import { EVENT_NAMES } from '../../shared/events';
import type { GlossaryEntry } from '../../shared/glossary';
import { host } from '../../shared/host';

export const OVERLAY_LABEL = 'overlay';

export async function setOverlayVisible(visible: boolean): Promise<void> {
  await host.invoke('set_overlay_visible', { visible });
}

export async function isOverlayVisible(): Promise<boolean> {
  const visible: unknown = await host.invoke('overlay_visible');
  if (typeof visible !== 'boolean') throw 'overlay_visible: not a boolean';
  return visible;
}

export async function toggleOverlayVisible(): Promise<boolean> {
  const next = !(await isOverlayVisible());
  await setOverlayVisible(next);
  return next;
}

export const sendSourceLang = (lang: string) => host.emit(EVENT_NAMES.setSourceLang, { lang });
export const sendTargetLang = (lang: string) => host.emit(EVENT_NAMES.setTargetLang, { lang });
export const sendOverlayAppearance = (cfg: OverlayAppearance) => host.emit(EVENT_NAMES.overlayConfig, { ...cfg });
export const sendGameContext = (context: string) => host.emitTo(OVERLAY_LABEL, EVENT_NAMES.gameContext, { context });
export const sendGlossary = (terms: GlossaryEntry[]) => host.emitTo(OVERLAY_LABEL, EVENT_NAMES.glossary, { terms });
export const sendHonorificMode = (honorific: boolean) =>
  host.emitTo(OVERLAY_LABEL, EVENT_NAMES.honorificMode, { honorific });
