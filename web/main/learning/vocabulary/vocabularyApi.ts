// The vocabulary store's requests to the backend: the card rows, the learner settings and
// the background writes of the study queue. Every request names the player beside the
// backend's row rules.
import type { BackendClient } from '../../core/backend';
import { outcomeOf, type AttemptOutcome } from '../../core/storedQueue';
import { asWordCard } from './cardRows';
import type { StudyWrite } from './studyQueue';
import { CAPTURE_PROCEDURE, CARDS_TABLE, LEARNER_SETTINGS_TABLE, SENTENCES_TABLE } from '../common/tables';
import type { WordCard } from '../common/types';

/** One background write; a grade that meets no row (the card was removed) is done with. */
export async function sendStudyWrite(client: BackendClient, owner: string, write: StudyWrite): Promise<AttemptOutcome> {
  try {
    if (write.kind === 'words') {
      // The key lets the backend count a line once when its answer was lost and it is sent again.
      const args =
        write.captureId === undefined
          ? { p_words: write.items }
          : { p_words: write.items, p_capture_id: write.captureId };
      const { error, status } = await client.rpc(CAPTURE_PROCEDURE, args);
      return outcomeOf(error, status);
    }
    if (write.kind === 'sentences') {
      const { error, status } = await client
        .from(SENTENCES_TABLE)
        .upsert(write.rows, { onConflict: 'user_id,source_lang,target_lang,text_hash', ignoreDuplicates: true });
      return outcomeOf(error, status);
    }
    const { data, error, status } = await client
      .from(CARDS_TABLE)
      .update(write.changes)
      .eq('id', write.cardId)
      .eq('user_id', owner)
      .select('id');
    if (error) return outcomeOf(error, status);
    return Array.isArray(data) && data.length === 1 ? 'done' : 'drop';
  } catch {
    return 'retry';
  }
}

/** Updates one of the user's cards; true only when the backend reports the row changed. */
export async function updateCardRow(
  client: BackendClient,
  uid: string,
  id: string,
  changes: Partial<WordCard>,
): Promise<boolean> {
  try {
    const { data, error } = await client.from(CARDS_TABLE).update(changes).eq('id', id).eq('user_id', uid).select('id');
    return !error && Array.isArray(data) && data.length === 1;
  } catch {
    return false;
  }
}

/** Writes changes to a card without reading it back; a failure is left to the next fetch. */
export async function patchCardRow(
  client: BackendClient,
  uid: string,
  id: string,
  changes: Partial<WordCard>,
): Promise<void> {
  try {
    await client.from(CARDS_TABLE).update(changes).eq('id', id).eq('user_id', uid);
  } catch {
    // the change stays on screen; the next fetch tells what was kept
  }
}

/** Deletes one of the user's cards; true only when the backend reports the row gone. */
export async function deleteCardRow(client: BackendClient, uid: string, id: string): Promise<boolean> {
  try {
    const { data, error } = await client.from(CARDS_TABLE).delete().eq('id', id).eq('user_id', uid).select('id');
    return !error && Array.isArray(data) && data.length === 1;
  } catch {
    return false;
  }
}

/** Updates a card and reads the stored row back; null on any failure. */
export async function updateCardReadBack(
  client: BackendClient,
  uid: string,
  id: string,
  changes: Partial<WordCard>,
): Promise<WordCard | null> {
  try {
    const { data, error } = await client
      .from(CARDS_TABLE)
      .update(changes)
      .eq('id', id)
      .eq('user_id', uid)
      .select('*')
      .single();
    return error ? null : asWordCard(data);
  } catch {
    return null;
  }
}

/** Inserts a card and reads the stored row back; null on any failure. */
export async function insertCardReadBack(
  client: BackendClient,
  row: Record<string, unknown>,
): Promise<WordCard | null> {
  try {
    const { data, error } = await client.from(CARDS_TABLE).insert(row).select('*').single();
    return error ? null : asWordCard(data);
  } catch {
    return null;
  }
}

export interface LearnerSettings {
  levels: Record<string, string>;
  captureEnabled: Record<string, boolean>;
}

/** The user's level and capture switch per language; null when the read fails. */
export async function readLearnerSettings(client: BackendClient, uid: string): Promise<LearnerSettings | null> {
  try {
    const { data, error } = await client
      .from(LEARNER_SETTINGS_TABLE)
      .select('lang,level,capture_enabled')
      .eq('user_id', uid);
    if (error || !Array.isArray(data)) return null;
    const levels: Record<string, string> = {};
    const captureEnabled: Record<string, boolean> = {};
    for (const row of data as { lang?: unknown; level?: unknown; capture_enabled?: unknown }[]) {
      if (typeof row.lang !== 'string') continue;
      if (typeof row.level === 'string' && row.level !== '') levels[row.lang] = row.level;
      captureEnabled[row.lang] = row.capture_enabled !== false;
    }
    return { levels, captureEnabled };
  } catch {
    return null;
  }
}

/** A background write of one language's settings; the in-memory value stays as set either way. */
export async function upsertLearnerSettings(client: BackendClient, row: Record<string, unknown>): Promise<void> {
  try {
    await client.from(LEARNER_SETTINGS_TABLE).upsert(row, { onConflict: 'user_id,lang' });
  } catch {
    // background write: the in-memory value stays as set
  }
}
