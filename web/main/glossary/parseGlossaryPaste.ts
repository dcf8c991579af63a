// The importer's format: one entry per line, "source = target = note", the note optional.

export interface PastedEntry {
  source: string;
  target: string;
  note: string;
}

export interface PasteResult {
  terms: PastedEntry[];
  /** Lines that are not blank and not an entry. */
  skipped: number;
}

export function parseGlossaryPaste(text: string): PasteResult {
  const terms: PastedEntry[] = [];
  let skipped = 0;
  for (const raw of text.split(/\r?\n/)) {
    const line = raw.trim();
    if (!line) continue;
    const parts = line.split('=');
    if (parts.length < 2) {
      skipped += 1;
      continue;
    }
    const source = parts[0].trim();
    const target = parts[1].trim();
    // A note may itself hold "=": only the first two separate fields.
    const note = parts.slice(2).join('=').trim();
    if (!source || !target) {
      skipped += 1;
      continue;
    }
    terms.push({ source, target, note });
  }
  return { terms, skipped };
}
