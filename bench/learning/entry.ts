// What the learning benchmark measures, bundled for Node by bench/learning.mjs.
export { knownWordsByLang, knownWordsOf, wordLexicon } from '../../web/main/learning/common/knownWords';
export { levelWords, GRADED_WORD_LISTS } from '../../web/main/learning/common/gradedWordLists';
export { createVocabularyStore } from '../../web/main/learning/vocabulary/vocabularyStore';
export { createBackendClient } from '../../web/main/core/backend';
export { isAllKnown } from '../../web/overlay/engine/text';
export { knownWordSets } from '../../web/shared/knownWords';
export { isJunkWord, segmentWords, uniqueContentWords } from '../../web/shared/segmentation';
export { emptySchedule } from '../../web/main/learning/common/types';
export { createCaptureRules } from '../../web/main/learning/captureRules';
