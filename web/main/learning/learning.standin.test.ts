// The learning side with the real client library against the local backend. Both halves
// share one backend: each takes seconds and most of a gigabyte to start, and the page
// tests start several side by side.
import { standinSuite } from './testing/standinSuite';
import { describeCapture } from './standin/capture.testcases';
import { describeEnrichment } from './standin/enrichment.testcases';
import { describeVocabularyStore } from './standin/vocabularyStore.testcases';
import { describePractice } from './standin/practice.testcases';
import { describeStudyQueue } from './standin/studyQueue.testcases';

const suite = standinSuite();
describeCapture(suite);
describeEnrichment(suite);
describeVocabularyStore(suite);
describePractice(suite);
describeStudyQueue(suite);
