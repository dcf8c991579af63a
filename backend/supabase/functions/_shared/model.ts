// The model API (generateContent) as the functions use it, with its failures
// reduced to the error codes the program maps.

import type { FunctionContext } from './context.ts';
import type { Prompt } from './prompts.ts';

export interface ModelSettings {
  apiKey: string;
  baseUrl: string;
  model: string;
  timeoutMs: number;
}

const DEFAULT_MODEL = 'gemini-2.5-flash-lite';
const DEFAULT_TIMEOUT_MS = 15_000;

// Null unless both the key and the API's base URL are set.
export function modelSettings(env: (name: string) => string | undefined): ModelSettings | null {
  const apiKey = env('GEMINI_API_KEY');
  const baseUrl = env('GEMINI_API_BASE_URL');
  if (!apiKey || apiKey.trim() === '' || !baseUrl || baseUrl.trim() === '') return null;
  const model = env('GEMINI_MODEL')?.trim() || DEFAULT_MODEL;
  if (!/^[A-Za-z0-9._-]+$/.test(model)) throw new Error('GEMINI_MODEL holds characters a model name cannot have');
  const timeout = Number(env('ORLU_MODEL_TIMEOUT_MS'));
  return {
    apiKey,
    baseUrl: baseUrl.trim().replace(/\/+$/, ''),
    model,
    timeoutMs: Number.isFinite(timeout) && timeout > 0 ? timeout : DEFAULT_TIMEOUT_MS,
  };
}

export type ModelOutcome = { ok: true; text: string } | { ok: false; status: number; code: string };

export interface GenerateOptions {
  prompt: Prompt;
  image?: { mime: string; data: string };
  json?: boolean;
  maxOutputTokens?: number;
}

export async function generate(
  settings: ModelSettings,
  ctx: FunctionContext,
  { prompt, image, json, maxOutputTokens = 1024 }: GenerateOptions,
): Promise<ModelOutcome> {
  const parts: unknown[] = [];
  if (image) parts.push({ inline_data: { mime_type: image.mime, data: image.data } });
  parts.push({ text: prompt.user });
  const body = {
    system_instruction: { parts: [{ text: prompt.system }] },
    contents: [{ role: 'user', parts }],
    generationConfig: {
      temperature: 0.3,
      topP: 0.95,
      maxOutputTokens,
      thinkingConfig: { thinkingBudget: 0 },
      ...(json ? { responseMimeType: 'application/json' } : {}),
    },
  };
  const url = `${settings.baseUrl}/v1beta/models/${settings.model}:generateContent`;
  let res: Response;
  try {
    res = await ctx.fetch(url, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', 'x-goog-api-key': settings.apiKey },
      body: JSON.stringify(body),
      signal: AbortSignal.timeout(settings.timeoutMs),
    });
  } catch (e) {
    ctx.log(`[model] send failed: ${(e as Error)?.name ?? 'error'}`);
    return { ok: false, status: 503, code: 'upstream_busy' };
  }
  let reply: unknown;
  try {
    reply = await res.json();
  } catch {
    ctx.log(`[model] http=${res.status} answer is not JSON`);
    return res.status >= 500
      ? { ok: false, status: 503, code: 'upstream_busy' }
      : { ok: false, status: 502, code: 'upstream_error' };
  }
  if (!res.ok) {
    ctx.log(`[model] http=${res.status}`);
    if (res.status === 429) return { ok: false, status: 429, code: 'rate_limited' };
    if (res.status >= 500) return { ok: false, status: 503, code: 'upstream_busy' };
    return { ok: false, status: 502, code: 'upstream_error' };
  }
  const text = (reply as { candidates?: { content?: { parts?: { text?: unknown }[] } }[] })?.candidates?.[0]?.content
    ?.parts?.[0]?.text;
  if (typeof text !== 'string') {
    ctx.log('[model] answer without text');
    return { ok: false, status: 502, code: 'upstream_error' };
  }
  return { ok: true, text };
}

// The model was asked for JSON; it sometimes wraps it in a code fence.
export function parseModelJson(text: string): unknown {
  const trimmed = text.trim();
  const fenced = /^```(?:json)?\s*\n([\s\S]*?)\n?```$/.exec(trimmed);
  try {
    return JSON.parse(fenced ? fenced[1] : trimmed);
  } catch {
    return undefined;
  }
}
