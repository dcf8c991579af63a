// Row-level security with two users: whatever B selects, updates or deletes,
// by title, category or id, never sees or touches A's rows; and nobody signed
// out reaches any row.

import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startStandin, signedInUser, call } from './support/standin.mjs';

describe('row-level security', () => {
  let standin;
  let a;
  let b;
  let aTerms;

  before(async () => {
    standin = await startStandin();
    a = await signedInUser(standin);
    b = await signedInUser(standin);
    const inserted = await a.client
      .from('orlu_glossary_terms')
      .insert([
        { user_id: a.userId, title_key: 'Shared Title', source_term: '勇者', target_term: 'ผู้กล้า', category: 'เกม' },
        { user_id: a.userId, title_key: 'Shared Title', source_term: '魔王', target_term: 'จอมมาร', category: 'เกม' },
      ])
      .select();
    assert.equal(inserted.error, null);
    aTerms = inserted.data;
    // B has a title and category of the same names.
    const own = await b.client.from('orlu_glossary_terms').insert({
      user_id: b.userId,
      title_key: 'Shared Title',
      source_term: '村',
      target_term: 'หมู่บ้าน',
      category: 'เกม',
    });
    assert.equal(own.error, null);
    for (const [user, term] of [
      [a, 'ねこ'],
      [b, 'いぬ'],
    ]) {
      assert.equal(
        (
          await user.client.rpc('orlu_capture_words', {
            p_words: [{ term, lang: 'ja', context: term, context_translation: '' }],
          })
        ).error,
        null,
      );
    }
    assert.equal(
      (
        await a.client
          .from('orlu_learner_settings')
          .upsert({ user_id: a.userId, lang: 'ja', level: 'N3' }, { onConflict: 'user_id,lang' })
      ).error,
      null,
    );
    assert.equal(
      (await a.client.from('orlu_onboarding').upsert({ user_id: a.userId, onboarded_at: new Date().toISOString() }))
        .error,
      null,
    );
    assert.equal(
      (
        await a.client.from('orlu_sentences').insert({
          user_id: a.userId,
          source_lang: 'ja',
          target_lang: 'th',
          source_text: '猫がいる。',
          translation: 'มีแมว',
          tokens: ['猫', 'が', 'いる'],
          target_word: '猫',
          text_hash: 'a'.repeat(64),
        })
      ).error,
      null,
    );
  });

  after(async () => {
    await standin?.remove();
  });

  async function aGlossary() {
    const r = await a.client.from('orlu_glossary_terms').select('*').order('created_at');
    assert.equal(r.error, null);
    return r.data;
  }

  it("shows B none of A's rows in any table", async () => {
    const tables = ['orlu_glossary_terms', 'orlu_cards', 'orlu_learner_settings', 'orlu_sentences', 'orlu_onboarding'];
    for (const table of tables) {
      const r = await b.client.from(table).select('*');
      assert.equal(r.error, null, table);
      assert.ok(
        r.data.every((row) => row.user_id === b.userId),
        `${table} shows B only B's rows`,
      );
    }
    const byTitle = await b.client.from('orlu_glossary_terms').select('source_term').eq('title_key', 'Shared Title');
    assert.deepEqual(byTitle.data, [{ source_term: '村' }]);
    const byId = await b.client.from('orlu_glossary_terms').select('*').eq('id', aTerms[0].id).maybeSingle();
    assert.equal(byId.data, null);
    const cards = await b.client.from('orlu_cards').select('term');
    assert.deepEqual(cards.data, [{ term: 'いぬ' }]);
  });

  const writes = [
    [
      'renames by title',
      (c) => c.from('orlu_glossary_terms').update({ title_key: 'Renamed' }).eq('title_key', 'Shared Title'),
    ],
    ['renames by category', (c) => c.from('orlu_glossary_terms').update({ category: 'อื่น' }).eq('category', 'เกม')],
    ['updates by id', (c) => c.from('orlu_glossary_terms').update({ target_term: 'hacked' }).eq('id', aTerms[0].id)],
    ['updates without a filter', (c) => c.from('orlu_glossary_terms').update({ note: 'hacked' })],
    ['deletes by id', (c) => c.from('orlu_glossary_terms').delete().eq('id', aTerms[1].id)],
    ['deletes by title', (c) => c.from('orlu_glossary_terms').delete().eq('title_key', 'Renamed')],
    ['deletes by category', (c) => c.from('orlu_glossary_terms').delete().eq('category', 'อื่น')],
  ];

  it("lets B's updates and deletes by title, category or id touch only B's rows", async () => {
    const before = await aGlossary();
    for (const [name, write] of writes) {
      const r = await write(b.client).select();
      assert.equal(r.error, null, name);
      assert.ok(
        r.data.every((row) => row.user_id === b.userId),
        `${name}: only B's rows come back`,
      );
    }
    assert.deepEqual(await aGlossary(), before, "A's glossary is unchanged");
    const left = await b.client.from('orlu_glossary_terms').select('*');
    assert.equal(left.data.length, 0, "B's own deletes removed B's own row");
  });

  it("refuses rows written in A's name by B", async () => {
    const insert = await b.client
      .from('orlu_glossary_terms')
      .insert({ user_id: a.userId, title_key: 'X', source_term: 'x', target_term: 'y' });
    assert.equal(insert.error?.code, '42501');
    assert.equal(insert.status, 403);

    const mine = await b.client
      .from('orlu_glossary_terms')
      .insert({ user_id: b.userId, title_key: 'Mine', source_term: 'a', target_term: 'b' })
      .select()
      .single();
    assert.equal(mine.error, null);
    const handOver = await b.client.from('orlu_glossary_terms').update({ user_id: a.userId }).eq('id', mine.data.id);
    assert.equal(handOver.error?.code, '42501', 'a row cannot be handed to another user');

    const upsert = await b.client
      .from('orlu_learner_settings')
      .upsert({ user_id: a.userId, lang: 'ja', level: 'N1' }, { onConflict: 'user_id,lang' });
    assert.ok(upsert.error, "an upsert on A's key fails");
    const aSettings = await a.client.from('orlu_learner_settings').select('level').eq('lang', 'ja').single();
    assert.equal(aSettings.data.level, 'N3');
  });

  it('gives a signed-out caller no rows and no writes', async () => {
    const anon = standin.client();
    const read = await anon.from('orlu_glossary_terms').select('*');
    assert.equal(read.status, 401);
    const write = await anon.from('orlu_cards').insert({ user_id: a.userId, term: 'x', lang: 'ja' });
    assert.equal(write.status, 401);
    const proc = await anon.rpc('orlu_capture_words', { p_words: [{ term: 'x', lang: 'ja' }] });
    assert.equal(proc.status, 401);
    const raw = await call(standin, 'GET', '/rest/v1/orlu_cards?select=*');
    assert.equal(raw.status, 401);
  });
});
