// The study tables as the pages use them: defaults of new rows, upserts on
// their conflict keys (merge or ignore), the capture procedure, and the reads
// with order, nulls first and limits.

import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startStandin, signedInUser } from './support/standin.mjs';

const hash = (c) => c.repeat(64);

describe('study tables', () => {
  let standin;
  let u;

  before(async () => {
    standin = await startStandin();
    u = await signedInUser(standin);
  });
  after(async () => {
    await standin?.remove();
  });

  it('merges learner settings on (user_id, lang) and keeps the columns an upsert leaves out', async () => {
    const up = (row) =>
      u.client
        .from('orlu_learner_settings')
        .upsert({ user_id: u.userId, updated_at: new Date().toISOString(), ...row }, { onConflict: 'user_id,lang' });
    assert.equal((await up({ lang: 'ja', level: 'N4' })).error, null);
    assert.equal((await up({ lang: 'ja', capture_enabled: false })).error, null);
    assert.equal((await up({ lang: 'ko', level: 'TOPIK1' })).error, null);
    let rows = (await u.client.from('orlu_learner_settings').select('lang, level, capture_enabled').order('lang')).data;
    assert.deepEqual(rows, [
      { lang: 'ja', level: 'N4', capture_enabled: false },
      { lang: 'ko', level: 'TOPIK1', capture_enabled: true },
    ]);
    assert.equal((await up({ lang: 'ja', level: null })).error, null, 'clearing a level');
    rows = (await u.client.from('orlu_learner_settings').select('lang, level, capture_enabled').eq('lang', 'ja')).data;
    assert.deepEqual(rows, [{ lang: 'ja', level: null, capture_enabled: false }]);
  });

  it('ignores a sentence already stored for the same languages and keeps the first row', async () => {
    const row = (over = {}) => ({
      user_id: u.userId,
      source_lang: 'ja',
      target_lang: 'th',
      source_text: '猫が好きです。',
      translation: 'ชอบแมว',
      tokens: ['猫', 'が', '好き', 'です'],
      target_word: '猫',
      text_hash: hash('1'),
      game_context: null,
      ...over,
    });
    const put = (rows) =>
      u.client
        .from('orlu_sentences')
        .upsert(rows, { onConflict: 'user_id,source_lang,target_lang,text_hash', ignoreDuplicates: true });
    assert.equal((await put([row()])).error, null);
    assert.equal(
      (await put([row({ translation: 'second translation' }), row({ text_hash: hash('2'), source_text: '犬' })])).error,
      null,
    );
    assert.equal((await put([row({ target_lang: 'en', translation: 'I like cats' })])).error, null);
    const rows = (await u.client.from('orlu_sentences').select('*').order('created_at')).data;
    assert.equal(rows.length, 3);
    const first = rows.find((r) => r.text_hash === hash('1') && r.target_lang === 'th');
    assert.equal(first.translation, 'ชอบแมว');
    assert.deepEqual(first.tokens, ['猫', 'が', '好き', 'です']);
    assert.equal(first.times_practiced, 0);
    assert.equal(first.last_practiced_at, null);
    assert.ok(
      rows.some((r) => r.target_lang === 'en'),
      'another target language is another row',
    );
  });

  it('creates a card per new word with an empty schedule and raises seen_count for a known one', async () => {
    const capture = (words) => u.client.rpc('orlu_capture_words', { p_words: words });
    const before = Date.now();
    const first = await capture([
      { term: '勇者', lang: 'ja', context: '勇者が来た', context_translation: 'ผู้กล้ามาแล้ว' },
      { term: '来る', lang: 'ja', context: '勇者が来た', context_translation: 'ผู้กล้ามาแล้ว' },
    ]);
    assert.equal(first.error, null);
    assert.equal(first.data, 2);
    const second = await capture([
      { term: '勇者', lang: 'ja', context: '勇者は強い', context_translation: '' },
      { term: '勇者', lang: 'ja', context: '勇者は強い', context_translation: '' },
      { term: '勇者', lang: 'ko', context: 'x', context_translation: 'y' },
    ]);
    assert.equal(second.error, null);
    const cards = (await u.client.from('orlu_cards').select('*').order('updated_at', { ascending: false })).data;
    const byKey = Object.fromEntries(cards.map((c) => [`${c.lang}:${c.term}`, c]));
    assert.equal(byKey['ja:勇者'].seen_count, 2, 'a word twice in one line is met once');
    assert.equal(
      byKey['ja:勇者'].context,
      '勇者が来た',
      'a line whose words were all known keeps the line the card has',
    );
    assert.equal(byKey['ja:勇者'].context_translation, 'ผู้กล้ามาแล้ว');
    assert.equal(byKey['ko:勇者'].context_translation, 'y');
    assert.equal(byKey['ja:来る'].seen_count, 1);
    assert.equal(byKey['ko:勇者'].seen_count, 1, 'the same word in another language is another card');
    const fresh = byKey['ja:来る'];
    assert.deepEqual(
      [
        fresh.state,
        fresh.reps,
        fresh.lapses,
        fresh.stability,
        fresh.difficulty,
        fresh.elapsed_days,
        fresh.scheduled_days,
        fresh.learning_steps,
      ],
      [0, 0, 0, 0, 0, 0, 0, 0],
    );
    assert.equal(fresh.last_review, null);
    assert.equal(fresh.marked_known, false);
    assert.equal(fresh.suspended, false);
    assert.equal(fresh.meaning, null);
    assert.equal(fresh.enriched_at, null);
    assert.ok(Date.parse(fresh.due) >= before - 5000 && Date.parse(fresh.due) <= Date.now() + 5000, 'due now');
    assert.equal(cards[0].term, '勇者', 'the card met last comes first by updated_at');
  });

  it('counts a capture sent again under its key once, and one without a key every time', async () => {
    const words = [{ term: '剣', lang: 'ja', context: '剣を取れ', context_translation: 'หยิบดาบ' }];
    const seen = async (term) =>
      (await u.client.from('orlu_cards').select('seen_count').eq('lang', 'ja').eq('term', term).single()).data
        .seen_count;
    const key = crypto.randomUUID();
    const first = await u.client.rpc('orlu_capture_words', { p_words: words, p_capture_id: key });
    const again = await u.client.rpc('orlu_capture_words', { p_words: words, p_capture_id: key });
    assert.deepEqual(
      [first.error, first.data, again.error, again.data],
      [null, 1, null, 1],
      'the repeat answers what the first call did',
    );
    assert.equal(await seen('剣'), 1);

    const other = await signedInUser(standin);
    const theirs = await other.client.rpc('orlu_capture_words', { p_words: words, p_capture_id: key });
    assert.equal(theirs.data, 1, "another player's key is theirs alone");

    assert.equal(
      (await u.client.rpc('orlu_capture_words', { p_words: words, p_capture_id: crypto.randomUUID() })).error,
      null,
    );
    assert.equal((await u.client.rpc('orlu_capture_words', { p_words: words })).error, null);
    assert.equal((await u.client.rpc('orlu_capture_words', { p_words: words, p_capture_id: null })).error, null);
    assert.equal(await seen('剣'), 4);

    const bad = await u.client.rpc('orlu_capture_words', { p_words: words, p_capture_id: 'not-a-key' });
    assert.equal(bad.status, 400);
    assert.equal(await seen('剣'), 4);
  });

  it('refuses a procedure call whose words are not a list', async () => {
    for (const p_words of [{ term: 'x' }, 'x', null]) {
      const r = await u.client.rpc('orlu_capture_words', { p_words });
      assert.equal(r.status, 400, JSON.stringify(p_words));
      assert.equal(r.error.code, '22023');
    }
    const blank = await u.client.rpc('orlu_capture_words', { p_words: [{ term: '  ', lang: 'ja' }, { lang: 'ja' }] });
    assert.equal(blank.data, 0, 'blank words make no cards');
  });

  it('adds a card by hand and raises its seen_count by update, as the vocabulary page does', async () => {
    const now = new Date().toISOString();
    const added = await u.client
      .from('orlu_cards')
      .insert({
        user_id: u.userId,
        term: 'hand',
        lang: 'en',
        meaning: 'มือ',
        meaning_lang: 'th',
        due: now,
        stability: 0,
        difficulty: 0,
        elapsed_days: 0,
        scheduled_days: 0,
        learning_steps: 0,
        reps: 0,
        lapses: 0,
        state: 0,
        last_review: null,
      })
      .select()
      .single();
    assert.equal(added.error, null);
    assert.equal(added.data.seen_count, 1);
    const dup = await u.client.from('orlu_cards').insert({ user_id: u.userId, term: 'hand', lang: 'en' });
    assert.equal(dup.error?.code, '23505', 'one card per word and language');
    const raised = await u.client
      .from('orlu_cards')
      .update({ seen_count: added.data.seen_count + 1, updated_at: new Date().toISOString() })
      .eq('id', added.data.id)
      .select()
      .single();
    assert.equal(raised.data.seen_count, 2);
  });

  it('keeps the onboarding record per user and merges a later skip', async () => {
    const none = await u.client.from('orlu_onboarding').select('onboarded_at').eq('user_id', u.userId).maybeSingle();
    assert.deepEqual([none.error, none.data], [null, null]);
    const at = new Date().toISOString();
    const finish = await u.client
      .from('orlu_onboarding')
      .upsert(
        { user_id: u.userId, learn_reason: 'drama,games', daily_goal: null, onboarded_at: at },
        { onConflict: 'user_id' },
      );
    assert.equal(finish.error, null);
    const skip = await u.client
      .from('orlu_onboarding')
      .upsert({ user_id: u.userId, onboarded_at: at }, { onConflict: 'user_id' });
    assert.equal(skip.error, null);
    const row = await u.client.from('orlu_onboarding').select('*').eq('user_id', u.userId).maybeSingle();
    assert.equal(row.data.learn_reason, 'drama,games');
    assert.equal(row.data.daily_goal, null);
    assert.equal(Date.parse(row.data.onboarded_at), Date.parse(at));
    const badGoal = await u.client
      .from('orlu_onboarding')
      .upsert({ user_id: u.userId, daily_goal: 'extreme' }, { onConflict: 'user_id' });
    assert.equal(badGoal.error?.code, '23514');
  });

  it('orders practice sentences never practised first and limits the batch', async () => {
    const v = await signedInUser(standin);
    const rows = ['a', 'b', 'c', 'd'].map((c, i) => ({
      user_id: v.userId,
      source_lang: 'ja',
      target_lang: 'th',
      source_text: `文${c}`,
      translation: c,
      tokens: ['文', c, '。'],
      target_word: '文',
      text_hash: hash(String(i)),
      last_practiced_at: i < 2 ? new Date(Date.now() - (i + 1) * 60_000).toISOString() : null,
    }));
    assert.equal((await v.client.from('orlu_sentences').insert(rows)).error, null);
    const cols =
      'id,source_lang,target_lang,source_text,translation,tokens,target_word,game_context,times_practiced,last_practiced_at';
    const firsts = await v.client
      .from('orlu_sentences')
      .select(cols)
      .eq('source_lang', 'ja')
      .order('last_practiced_at', { ascending: true, nullsFirst: true })
      .limit(3);
    assert.equal(firsts.error, null);
    assert.deepEqual(
      firsts.data.map((r) => r.source_text),
      [firsts.data[0].source_text, firsts.data[1].source_text, '文b'],
    );
    assert.deepEqual(
      firsts.data.slice(0, 2).map((r) => r.last_practiced_at),
      [null, null],
    );
    const lasts = await v.client
      .from('orlu_sentences')
      .select('source_text')
      .order('last_practiced_at', { ascending: true, nullsFirst: false });
    assert.deepEqual(lasts.data.map((r) => r.source_text).slice(0, 2), ['文b', '文a']);
    const practised = await v.client
      .from('orlu_sentences')
      .update({ times_practiced: 1, last_practiced_at: new Date().toISOString() })
      .eq('id', firsts.data[0].id)
      .select('times_practiced')
      .single();
    assert.equal(practised.data.times_practiced, 1);
  });

  it('holds one glossary entry per source and title of a player; an import that meets it leaves it', async () => {
    const g = await signedInUser(standin);
    const row = (source, target) => ({ user_id: g.userId, title_key: 'T', source_term: source, target_term: target });
    assert.equal((await g.client.from('orlu_glossary_terms').insert(row('Aria', 'อาเรีย'))).error, null);
    const again = await g.client.from('orlu_glossary_terms').insert(row('Aria', 'x'));
    assert.equal(again.error?.code, '23505');
    const upsert = await g.client
      .from('orlu_glossary_terms')
      .upsert([row('Aria', 'y'), row('Kaito', 'ไคโตะ')], {
        onConflict: 'user_id,title_key,source_term',
        ignoreDuplicates: true,
      })
      .select();
    assert.equal(upsert.error, null);
    assert.deepEqual(
      upsert.data.map((r) => r.source_term),
      ['Kaito'],
    );
    const all = await g.client.from('orlu_glossary_terms').select('source_term,target_term').order('source_term');
    assert.deepEqual(all.data, [
      { source_term: 'Aria', target_term: 'อาเรีย' },
      { source_term: 'Kaito', target_term: 'ไคโตะ' },
    ]);
  });

  it('reads the glossary oldest first and renames and deletes a title as the editor does', async () => {
    const g = await signedInUser(standin);
    for (const [title, source] of [
      ['T1', 'one'],
      ['T2', 'two'],
      ['T1', 'three'],
    ]) {
      const r = await g.client
        .from('orlu_glossary_terms')
        .insert({
          user_id: g.userId,
          title_key: title,
          source_term: source,
          target_term: source.toUpperCase(),
          note: null,
          category: null,
        })
        .select()
        .single();
      assert.equal(r.error, null);
    }
    const all = await g.client.from('orlu_glossary_terms').select('*').order('created_at', { ascending: true });
    assert.deepEqual(
      all.data.map((r) => r.source_term),
      ['one', 'two', 'three'],
    );
    assert.equal(
      (await g.client.from('orlu_glossary_terms').update({ title_key: 'T3' }).eq('title_key', 'T1')).error,
      null,
    );
    assert.equal((await g.client.from('orlu_glossary_terms').delete().eq('title_key', 'T2')).error, null);
    const left = await g.client.from('orlu_glossary_terms').select('title_key, source_term').order('created_at');
    assert.deepEqual(left.data, [
      { title_key: 'T3', source_term: 'one' },
      { title_key: 'T3', source_term: 'three' },
    ]);
  });
});
