import { describe, expect, it } from 'vitest';
import { sentenceTextHash } from './sentences';
import { matchEnrichment } from './enrichment';

describe('sentenceTextHash', () => {
  it.each([
    // printf '勇者が来た。\0ja>th' | sha256sum
    ['勇者が来た。', 'ja', 'th', 'ba884d4000e22c6f7f80c16cf590e7fe40ebaa51ea24ea068e37502b0e294b58'],
    // the composed é: printf 'caf\xc3\xa9 time\0en>th' | sha256sum
    ['café time', 'en', 'th', '7e699b570cf767016a774bf6ca0ce677539775eb6776111f46558631fb331761'],
    // a decomposed é hashes as the composed one
    ['cafe\u0301 time', 'en', 'th', '7e699b570cf767016a774bf6ca0ce677539775eb6776111f46558631fb331761'],
  ])('%s %s>%s', async (sentence, src, tgt, hash) => {
    expect(await sentenceTextHash(sentence, src, tgt)).toBe(hash);
  });

  it('tells the target languages apart', async () => {
    expect(await sentenceTextHash('勇者が来た。', 'ja', 'en')).not.toBe(
      await sentenceTextHash('勇者が来た。', 'ja', 'th'),
    );
  });
});

describe('matchEnrichment', () => {
  it('takes the item in the same place, else the first with the word, else nothing', () => {
    const items = [
      { word: 'b', meaning: 'บี', reading: 'bee' },
      { word: 'a', meaning: 'เอ' },
      { word: 'c', meaning: 'ซี1' },
      { word: 'c', meaning: 'ซี2' },
      'not an item',
      { word: 'e', meaning: '   ', reading: 42 },
    ];
    expect(matchEnrichment(['a', 'a', 'c', 'c', 'd', 'e'], items)).toEqual([
      { meaning: 'เอ', reading: null },
      { meaning: 'เอ', reading: null },
      { meaning: 'ซี1', reading: null },
      { meaning: 'ซี2', reading: null },
      { meaning: null, reading: null },
      { meaning: null, reading: null },
    ]);
  });
});
