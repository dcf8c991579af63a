import { createContext, useContext } from 'react';
import { useStore } from 'zustand';
import type { OverlayController } from '../engine/controller';
import type { OverlayState } from '../engine/state';

export const ControllerContext = createContext<OverlayController | null>(null);

export function useController(): OverlayController {
  const c = useContext(ControllerContext);
  if (!c) throw new Error('overlay components need an OverlayController');
  return c;
}

/** One field (or a value derived from stable fields) of the overlay state. */
export function useOverlay<T>(selector: (s: OverlayState) => T): T {
  return useStore(useController().store, selector);
}
