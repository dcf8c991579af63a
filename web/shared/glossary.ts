// Glossary lines: fixed translations the main window keeps per game and hands to the overlay.
import { isRecord } from './json';

export interface GlossaryEntry {
  source: string;
  target: string;
  note: string | null;
}

/** The entries of a received list; malformed fields read as empty, a missing note as none. */
export function sanitizeGlossary(v: unknown): GlossaryEntry[] {
  if (!Array.isArray(v)) return [];
  return v.filter(isRecord).map((e) => ({
    source: typeof e.source === 'string' ? e.source : '',
    target: typeof e.target === 'string' ? e.target : '',
    note: typeof e.note === 'string' ? e.note : null,
  }));
}
