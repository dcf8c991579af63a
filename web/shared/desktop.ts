// The desktop the pages were built for, set by the host's build beside it. Texts that name
// the system's own parts (its OCR engine, where language packs come from, how a program
// starts with the session, the keyboard's modifier) follow it; everything else is the same
// on every desktop.
export type Desktop = 'windows' | 'linux';

/** Read at each call, so a test can build the pages for another desktop. */
export function desktop(): Desktop {
  return (import.meta.env ?? {}).VITE_ORLU_DESKTOP === 'windows' ? 'windows' : 'linux';
}

export const onWindows = () => desktop() === 'windows';
