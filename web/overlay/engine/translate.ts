// The one road of a line to the translator, for the one-shot and the realtime engine.
import { readTranslateResult, type ContextLine, type TranslateArgs, type TranslateResult } from '../../shared/commands';
import type { GlossaryEntry } from '../../shared/glossary';
import type { Host } from '../../shared/host';
import { formatGlossaryLines } from './text';

/** What a translation needs from the rest of the overlay, read at the moment of the call. */
export interface TranslationInputs {
  sourceLang: string;
  targetLang: string;
  token: string | null;
  gameContext: string;
  glossary: readonly GlossaryEntry[];
  honorific: boolean;
}

/** Translates one line; rejects with the host's error string. Realtime calls send the lines before as context. */
export async function translateText(
  host: Host,
  text: string,
  inputs: TranslationInputs,
  context?: readonly ContextLine[],
): Promise<TranslateResult> {
  const args: TranslateArgs = {
    text,
    sourceLang: inputs.sourceLang,
    targetLang: inputs.targetLang,
    jwt: inputs.token,
    gameContext: inputs.gameContext,
    glossary: formatGlossaryLines(inputs.glossary, text),
    honorific: inputs.honorific,
  };
  if (context) args.context = [...context];
  return readTranslateResult(await host.invoke('translate_text', args), inputs.sourceLang, inputs.targetLang);
}
