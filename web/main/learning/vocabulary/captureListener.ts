// Turns each line the overlay translated into word cards and practice sentences, and
// answers the overlay's request for the known words.
import { host as defaultHost, type Host } from '../../../shared/host';
import { capturedTranslationOf, EVENT_NAMES } from '../../../shared/events';
import { useVocabularyStore, type VocabularyStore } from './vocabularyStore';

export function startCaptureListener(
  store: VocabularyStore = useVocabularyStore,
  host: Host = defaultHost,
): () => void {
  const offCapture = host.listen(EVENT_NAMES.capture, (payload) => {
    const line = capturedTranslationOf(payload);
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
