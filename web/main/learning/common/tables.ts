// The backend tables and procedure of the learning side, each named once.
export const CARDS_TABLE = 'orlu_cards';
export const SENTENCES_TABLE = 'orlu_sentences';
export const LEARNER_SETTINGS_TABLE = 'orlu_learner_settings';
export const ONBOARDING_TABLE = 'orlu_onboarding';
export const CAPTURE_PROCEDURE = 'orlu_capture_words';
