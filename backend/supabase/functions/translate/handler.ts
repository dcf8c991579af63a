// The translate function: one game line for the host (the default mode), and
// for the learning pages the modes "enrich" (meanings and readings of words)
// and "align" (a line split into sentences, each with its translation).
// Answers {translation}, {items} or {pairs}; failures {error: code}.

import type { Caller, FunctionContext } from '../_shared/context.ts';
import { fail, json, readJsonObject } from '../_shared/http.ts';
import { generate, modelSettings, parseModelJson, type ModelSettings } from '../_shared/model.ts';
import {
  alignPrompt,
  cleanModelOutput,
  enrichPrompt,
  translatePrompt,
  type ContextLine,
  type EnrichItem,
  type TranslateInput,
} from '../_shared/prompts.ts';
import { devTranslation, splitSentencesForDev } from '../_shared/dev.ts';
import {
  CONTEXT_LINE_CHARS,
  CONTEXT_LINES_KEPT,
  ENRICH_ITEMS,
  GAME_CONTEXT_CHARS,
  GLOSSARY_CHARS,
  TRANSLATE_BODY_BYTES,
  TRANSLATE_TEXT_CHARS,
  WORD_CHARS,
} from '../_shared/limits.ts';

type Body = Record<string, unknown>;

function isBlank(s: string): boolean {
  return s.trim() === '';
}

function optionalText(v: unknown): string | null | undefined {
  if (v === undefined || v === null) return null;
  if (typeof v !== 'string') return undefined;
  return isBlank(v) ? null : v;
}

// A language code; absent or empty takes the fallback (the host passes the
// page's codes through unchanged, an empty one included).
function language(v: unknown, fallback: string | null): string | null {
  if (v === undefined || v === null || v === '') return fallback;
  if (typeof v !== 'string' || !/^[A-Za-z]{2,3}(-[A-Za-z0-9]{1,8})*$/.test(v)) return null;
  return v;
}

// A model that is not configured: development answers where the runtime
// allows them, else a clear refusal.
function noModel(ctx: FunctionContext): Response | null {
  return ctx.allowDevAnswers ? null : fail(500, 'not_configured');
}

async function translateLine(body: Body, ctx: FunctionContext, settings: ModelSettings | null): Promise<Response> {
  const { text } = body;
  if (typeof text !== 'string' || isBlank(text)) return fail(400, 'bad_request');
  if ([...text].length > TRANSLATE_TEXT_CHARS) return fail(413, 'too_long');
  const source = language(body.source, '');
  const target = language(body.target, 'th');
  const gameContext = optionalText(body.game_context);
  const glossary = optionalText(body.glossary);
  if (source === null || !target || gameContext === undefined || glossary === undefined)
    return fail(400, 'bad_request');
  if ((gameContext?.length ?? 0) > GAME_CONTEXT_CHARS || (glossary?.length ?? 0) > GLOSSARY_CHARS) {
    return fail(413, 'too_long');
  }
  const rawContext = body.context ?? [];
  if (!Array.isArray(rawContext)) return fail(400, 'bad_request');
  const context: ContextLine[] = [];
  for (const item of rawContext) {
    const pair = Array.isArray(item) ? { source: item[0], target: item[1] } : (item as Body | null);
    if (!pair || typeof pair.source !== 'string' || typeof pair.target !== 'string') return fail(400, 'bad_request');
    context.push({
      source: pair.source.slice(0, CONTEXT_LINE_CHARS),
      target: pair.target.slice(0, CONTEXT_LINE_CHARS),
    });
  }
  if (body.honorific !== undefined && typeof body.honorific !== 'boolean') return fail(400, 'bad_request');
  const input: TranslateInput = {
    text,
    source,
    target,
    gameContext,
    glossary,
    context: context.slice(-CONTEXT_LINES_KEPT),
    honorific: body.honorific === true,
  };

  if (!settings) return noModel(ctx) ?? json(200, { translation: devTranslation(text, target) });
  const outcome = await generate(settings, ctx, { prompt: translatePrompt(input) });
  if (!outcome.ok) return fail(outcome.status, outcome.code);
  return json(200, { translation: cleanModelOutput(outcome.text) });
}

async function enrich(body: Body, ctx: FunctionContext, settings: ModelSettings | null): Promise<Response> {
  const source = language(body.source_lang, null);
  const target = language(body.target_lang, 'th');
  if (!source || !target || !Array.isArray(body.items)) return fail(400, 'bad_request');
  if (body.items.length > ENRICH_ITEMS) return fail(413, 'too_long');
  const items: EnrichItem[] = [];
  for (const raw of body.items) {
    const item = raw as Body | null;
    if (!item || typeof item.word !== 'string' || isBlank(item.word)) return fail(400, 'bad_request');
    if (item.context !== undefined && item.context !== null && typeof item.context !== 'string') {
      return fail(400, 'bad_request');
    }
    if ([...item.word].length > WORD_CHARS) return fail(413, 'too_long');
    items.push({
      word: item.word,
      context: ((item.context as string | null | undefined) ?? '').slice(0, CONTEXT_LINE_CHARS),
    });
  }
  if (items.length === 0) return json(200, { items: [] });

  if (!settings) {
    return (
      noModel(ctx) ??
      json(200, { items: items.map((i) => ({ word: i.word, meaning: devTranslation(i.word, target), reading: null })) })
    );
  }
  const outcome = await generate(settings, ctx, {
    prompt: enrichPrompt(source, target, items),
    json: true,
    maxOutputTokens: 2048,
  });
  if (!outcome.ok) return fail(outcome.status, outcome.code);
  const parsed = parseModelJson(outcome.text) as { items?: unknown } | undefined;
  if (!parsed || !Array.isArray(parsed.items)) return fail(502, 'upstream_error');
  const text = (v: unknown) => (typeof v === 'string' && !isBlank(v) ? v.trim() : null);
  const answer = parsed.items
    .filter((i): i is Body => typeof i === 'object' && i !== null && typeof (i as Body).word === 'string')
    .map((i) => ({ word: i.word as string, meaning: text(i.meaning), reading: text(i.reading) }));
  return json(200, { items: answer });
}

async function align(body: Body, ctx: FunctionContext, settings: ModelSettings | null): Promise<Response> {
  const { text } = body;
  const source = language(body.source_lang, null);
  const target = language(body.target_lang, 'th');
  if (typeof text !== 'string' || !source || !target) return fail(400, 'bad_request');
  if ([...text].length > TRANSLATE_TEXT_CHARS) return fail(413, 'too_long');
  if (isBlank(text)) return json(200, { pairs: [] });

  if (!settings) {
    return (
      noModel(ctx) ??
      json(200, { pairs: splitSentencesForDev(text).map((s) => ({ src: s, tgt: devTranslation(s, target) })) })
    );
  }
  const outcome = await generate(settings, ctx, {
    prompt: alignPrompt(text, source, target),
    json: true,
    maxOutputTokens: 2048,
  });
  if (!outcome.ok) return fail(outcome.status, outcome.code);
  const parsed = parseModelJson(outcome.text) as { pairs?: unknown } | undefined;
  if (!parsed || !Array.isArray(parsed.pairs)) return fail(502, 'upstream_error');
  const pairs = parsed.pairs
    .filter((p): p is Body => typeof p === 'object' && p !== null)
    .map((p) => ({
      src: typeof p.src === 'string' ? p.src.trim() : '',
      tgt: typeof p.tgt === 'string' ? p.tgt.trim() : '',
    }))
    .filter((p) => p.src !== '' && p.tgt !== '');
  return json(200, { pairs });
}

export async function handleTranslate(req: Request, ctx: FunctionContext): Promise<Response> {
  if (req.method !== 'POST') return fail(405, 'method_not_allowed');
  const caller: Caller | null = await ctx.authenticate(req);
  if (!caller) return fail(401, 'unauthorized');
  const read = await readJsonObject(req, TRANSLATE_BODY_BYTES, 'too_long');
  if (!read.ok) return read.response;
  if (!ctx.limiter.take(`translate:${caller.userId}`)) return fail(429, 'rate_limited');

  let settings: ModelSettings | null;
  try {
    settings = modelSettings(ctx.env);
  } catch (e) {
    ctx.log(`[translate] ${(e as Error).message}`);
    return fail(500, 'not_configured');
  }
  const body = read.value;
  switch (body.mode ?? 'translate') {
    case 'translate':
      return translateLine(body, ctx, settings);
    case 'enrich':
      return enrich(body, ctx, settings);
    case 'align':
      return align(body, ctx, settings);
    default:
      return fail(400, 'bad_request');
  }
}
