// Reads that overlap the player's changes, answers that come late, and the edits that
// wait for the backend.
import { describe, expect, it } from 'vitest';
import { memoryStorage, quotaStorage } from '../../testing/memoryStorage';
import { until } from '../../testing/stubServer';
import { signedInUser } from '../../testing/backendRig';
import { readGlossaryEdits } from '../glossaryQueue';
import { createGlossaryStore, GLOSSARY_MESSAGES, GLOSSARY_TABLE } from '../glossaryStore';
import {
  admin,
  currentStandin,
  failTable,
  player,
  sources,
  stored,
  withTitle,
  type Player,
} from '../testing/glossaryRig';

export function describeGlossaryReads(): void {
  describe('reads, late answers and refusals', () => {
    it('a failed first read is a failure until a retry reads the rows; an import meanwhile stores no term twice', async () => {
      const p = await player();
      await withTitle(p, 'T', '', [['Aria', 'อาเรีย']]);
      const later = createGlossaryStore({
        client: p.client,
        userId: () => p.userId,
        send: async () => {},
        storage: memoryStorage(),
      });
      // The client tries a read again after a server error; a bad request fails it at once.
      await admin('fail', { table: GLOSSARY_TABLE, method: 'GET', status: 400, code: 'PGRST000', times: 1 });
      const reading = later.getState().fetch();
      expect(later.getState().load).toBe('loading');
      await reading;
      expect(later.getState()).toMatchObject({ load: 'failed', terms: [] });

      expect(
        await later.getState().bulkUpsertTerms('T', [
          { source: 'Aria', target: 'อาเรีย' },
          { source: 'Kaito', target: 'ไคโตะ' },
        ]),
      ).toEqual({ added: 1, updated: 0 });
      expect(await later.getState().addTerm('T', 'Aria', 'x', '')).toEqual({
        ok: false,
        message: GLOSSARY_MESSAGES.sourceTaken,
      });
      expect(sources(await stored(p))).toEqual(['Aria', 'Kaito']);

      await later.getState().fetch();
      expect(later.getState().load).toBe('loaded');
      expect(sources(later.getState().terms)).toEqual(['Aria', 'Kaito']);
    }, 30_000);

    it('a read that answers after an add, an edit and a removal keeps what they did', async () => {
      const p = await player();
      await withTitle(p, 'T', '', [
        ['a', '1'],
        ['b', '2'],
      ]);
      const s = p.store.getState;
      await s().fetch();
      const [a, b] = s().terms;
      const release = p.holdReads();
      const reading = s().fetch();
      await new Promise((r) => setTimeout(r, 50));
      expect(await s().addTerm('T', 'c', '3', '')).toEqual({ ok: true });
      await s().updateTerm(a.id, { target_term: 'one' });
      await s().removeTerm(b.id);
      release();
      await reading;
      expect(s().terms.map((r) => [r.source_term, r.target_term])).toEqual([
        ['a', 'one'],
        ['c', '3'],
      ]);
      expect(p.sent.at(-1)!.map((e) => e.source)).toEqual(['a', 'c']);
    }, 30_000);

    it('answers that come back after sign-out or for another user land nowhere', async () => {
      const p = await player();
      await withTitle(p, 'T', '', [['a', '1']]);
      const s = p.store.getState;
      await s().fetch();
      const release = p.holdReads();
      const reading = s().fetch();
      const adding = s().addTerm('T', 'b', '2', '');
      const importing = s().bulkUpsertTerms('T', [{ source: 'c', target: '3' }]);
      await failTable('DELETE');
      const removing = s().removeTerm(s().terms[0].id);
      // Signed out while all of them are on their way.
      p.signedIn = null;
      s().clear();
      const sentAtClear = p.sent.length;
      release();
      await Promise.all([reading, adding, importing, removing]);
      expect(s().terms).toEqual([]);
      expect(p.sent.length).toBe(sentAtClear);

      // Another player signs in on the same page while the first one's add is on its way.
      p.signedIn = p.userId;
      await s().fetch();
      const other = await player();
      const late = s().addTerm('T', 'd', '4', '');
      p.signedIn = other.userId;
      await late;
      await s().fetch();
      expect(s().terms).toEqual([]);
      expect(p.sent.at(-1)).toEqual([]);
    }, 60_000);

    it.each([
      [
        'an edit',
        'PATCH',
        GLOSSARY_MESSAGES.saveRefused,
        (p: Player) => p.store.getState().updateTerm(p.store.getState().terms[0].id, { target_term: 'x' }),
      ],
      [
        'a removal',
        'DELETE',
        GLOSSARY_MESSAGES.removeRefused,
        (p: Player) => p.store.getState().removeTerm(p.store.getState().terms[0].id),
      ],
      [
        'a title deletion',
        'DELETE',
        GLOSSARY_MESSAGES.deleteTitleRefused,
        (p: Player) => p.store.getState().deleteTitle('T'),
      ],
      [
        'a category deletion',
        'DELETE',
        GLOSSARY_MESSAGES.deleteCategoryRefused,
        (p: Player) => p.store.getState().deleteCategory('เกม'),
      ],
    ] as const)(
      '%s the backend refuses is said to the player',
      async (_what, method, message, change) => {
        const p = await player();
        await withTitle(p, 'T', 'เกม', [['a', '1']]);
        await failTable(method, 1, 400);
        await change(p);
        expect(p.store.getState().notice).toBe(message);
        expect(p.store.getState().terms.map((r) => r.target_term)).toEqual(['1']);
        p.store.getState().dismissNotice();
        expect(p.store.getState().notice).toBe('');
      },
      30_000,
    );
  });

  describe('edits the backend cannot take now', () => {
    it('stay on screen and in page storage, outlive a restart and reach the backend once, the latest per row', async () => {
      const p = await player();
      const storage = memoryStorage();
      const open = () =>
        createGlossaryStore({
          client: p.client,
          userId: () => p.userId,
          send: async (e) => void p.sent.push(e),
          storage,
          retryDelaysMs: [50],
        });
      const first = open();
      first.getState().createTitle('T', '');
      for (const [src, tgt] of [
        ['a', '1'],
        ['b', '2'],
      ])
        expect(await first.getState().addTerm('T', src, tgt, '')).toEqual({ ok: true });
      await first.getState().fetch();
      const [a, b] = first.getState().terms;
      await admin('fail', { table: GLOSSARY_TABLE, method: 'PATCH', status: 503, code: 'PGRST000' });
      await first.getState().updateTerm(a.id, { target_term: 'one' });
      await first.getState().updateTerm(a.id, { note: 'n' });
      await first.getState().updateTerm(b.id, { target_term: 'two' });
      expect(first.getState().notice).toBe(GLOSSARY_MESSAGES.savePending);
      expect(first.getState().terms.map((t) => [t.target_term, t.note])).toEqual([
        ['one', 'n'],
        ['two', null],
      ]);
      expect(readGlossaryEdits(storage)).toHaveLength(2);

      // Closed while the backend still fails; started again once it answers.
      first.getState().clear();
      await admin('reset', {});
      const patches = () => p.requests.filter((r) => r.method === 'PATCH').length;
      const before = patches();
      const second = open();
      await second.getState().fetch();
      expect(second.getState().terms.map((t) => [t.target_term, t.note])).toEqual([
        ['one', 'n'],
        ['two', null],
      ]);
      await until(() => readGlossaryEdits(storage).length === 0, 5000);
      expect((await stored(p)).map((t) => [t.target_term, t.note])).toEqual([
        ['one', 'n'],
        ['two', null],
      ]);
      expect(patches() - before).toBe(2);
    }, 30_000);

    it('an edit that fails after a newer edit of its row was made never lands over it', async () => {
      const u = await signedInUser(currentStandin());
      const storage = memoryStorage();
      const store = createGlossaryStore({
        client: u.client,
        userId: () => u.userId,
        send: async () => {},
        storage,
        retryDelaysMs: [50],
      });
      store.getState().createTitle('T', '');
      expect(await store.getState().addTerm('T', 'a', '1', '')).toEqual({ ok: true });
      const [row] = store.getState().terms;
      const held = u.net.holdNext(`/rest/v1/${GLOSSARY_TABLE}?`, 'PATCH');
      const first = store.getState().updateTerm(row.id, { note: 'first edit' });
      await held.arrived;
      await store.getState().updateTerm(row.id, { note: 'second edit' });
      held.release('network');
      await first;
      await until(() => readGlossaryEdits(storage).length === 0, 5000);
      await new Promise((r) => setTimeout(r, 200));
      const { data } = await u.client.from(GLOSSARY_TABLE).select('note');
      expect(data).toEqual([{ note: 'second edit' }]);
      expect(store.getState().terms[0].note).toBe('second edit');
    });

    it('an edit that page storage cannot hold is kept and said to the player until it is sent', async () => {
      const u = await signedInUser(currentStandin());
      const storage = quotaStorage(0);
      const store = createGlossaryStore({
        client: u.client,
        userId: () => u.userId,
        send: async () => {},
        storage,
        retryDelaysMs: [50],
      });
      store.getState().createTitle('T', '');
      expect(await store.getState().addTerm('T', 'a', '1', '')).toEqual({ ok: true });
      u.net.failNext(`/rest/v1/${GLOSSARY_TABLE}?`, 503, 2);
      await store.getState().updateTerm(store.getState().terms[0].id, { note: 'kept' });
      expect(store.getState().notice).toBe(GLOSSARY_MESSAGES.queueUnsaved);
      expect(readGlossaryEdits(storage)).toEqual([]);
      await until(
        () => u.net.callsTo(`/rest/v1/${GLOSSARY_TABLE}?`, 'PATCH').length === 3 && store.getState().notice === '',
        5000,
      );
      const { data } = await u.client.from(GLOSSARY_TABLE).select('note');
      expect(data).toEqual([{ note: 'kept' }]);
    });
  });
}
