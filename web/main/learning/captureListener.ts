// Turns each line the overlay translated into word cards and practice sentences, and
// answers the overlay's request for the known words.
import { host as defaultHost, type Host } from '../../shared/host';
import { EVENT_NAMES, type CapturedTranslation } from '../../shared/events';
import { useVocabularyStore, type VocabularyStore } from './vocabularyStore';

/** The payload as sent, or null when it is not a captured translation. */
export function asCapturedTranslation(payload: unknown): CapturedTranslation | null {
  if (typeof payload !== 'object' || payload === null) return null;
  const p = payload as Record<string, unknown>;
  if (typeof p.text !== 'string' || typeof p.sourceLang !== 'string') return null;
  const str = (v: unknown) => (typeof v === 'string' ? v : '');
  return {
    text: p.text,
    translation: str(p.translation),
    sourceLang: p.sourceLang,
    targetLang: str(p.targetLang),
    gameContext: str(p.gameContext),
  };
}

export function startCaptureListener(store: VocabularyStore = useVocabularyStore, host: Host = defaultHost): () => void {
  const offCapture = host.listen(EVENT_NAMES.capture, (payload) => {
    const line = asCapturedTranslation(payload);
    if (!line) return;
    const s = store.getState();
    // Side by side: neither waits for the other.
    void s.capture(line.text, line.translation, line.sourceLang);
    void s.captureSentences(line);
  });
  const offRequest = host.listen(EVENT_NAMES.knownWordsRequest, () => store.getState().pushKnown());
  return () => {
    offCapture();
    offRequest();
  };
}
