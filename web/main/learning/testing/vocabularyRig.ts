// A vocabulary store signed in against the suite's backend, and the backend's admin routes
// the capture and enrichment cases steer it with.
import { memoryStorage } from '../../testing/memoryStorage';
import { signedInUser, standinAdmin, type TestUser } from '../../testing/backendRig';
import { createVocabularyStore, type VocabularyStore } from '../vocabulary/vocabularyStore';
import type { StandinSuite } from './standinSuite';

export interface VocabularyRig {
  user: TestUser;
  store: VocabularyStore;
}

export function vocabularyRig(suite: StandinSuite) {
  const admin = (route: string, body: unknown) => standinAdmin(suite.standin, route, body);
  // The translate function's next answer, as the enrichment of these words.
  const answerNextEnrichment = (items: unknown[]) =>
    admin('fail', { function: 'translate', status: 200, times: 1, body: JSON.stringify({ items }) });

  async function rig(): Promise<VocabularyRig> {
    const user = await signedInUser(suite.standin);
    const store = createVocabularyStore({
      client: user.client,
      host: suite.host,
      storage: memoryStorage(),
      retryDelaysMs: [50],
    });
    return { user, store };
  }

  return { admin, answerNextEnrichment, rig };
}
