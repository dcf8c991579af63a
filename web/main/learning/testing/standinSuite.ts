// One local backend per test file, and a fake host of its own for each test.
import { afterAll, afterEach, beforeAll, beforeEach } from 'vitest';
import { createFakeHost, type FakeHost } from '../../../shared/testing/fakeHost';
import { scopedHost, type ScopedHost } from '../../testing/scopedHost';
import { startStandin, type Standin, STANDIN_HOOK_MS } from '../../testing/standin';

export interface StandinSuite {
  standin: Standin;
  fake: FakeHost;
  host: ScopedHost;
}

export function standinSuite(): StandinSuite {
  const suite = {} as StandinSuite;
  beforeAll(async () => {
    suite.standin = await startStandin({ ORLU_EMAIL_INTERVAL_SECONDS: '0' });
  }, STANDIN_HOOK_MS);
  afterAll(async () => {
    await suite.standin?.stop();
  });
  beforeEach(() => {
    suite.fake = createFakeHost({ label: 'main' });
    suite.host = scopedHost(suite.fake.host);
  });
  afterEach(() => suite.host.dispose());
  return suite;
}
