// What the soak run concludes from what it saw: the memory trend, which dialogue entries
// reached the backend whole, and which errors the program and the backend reported.

// Least-squares slope of ys over xs; null with fewer than two points or no spread in xs.
export function slope(xs, ys) {
  const n = xs.length;
  if (n < 2 || ys.length !== n) return null;
  const mx = xs.reduce((a, b) => a + b, 0) / n;
  const my = ys.reduce((a, b) => a + b, 0) / n;
  let sxy = 0;
  let sxx = 0;
  for (let i = 0; i < n; i++) {
    sxy += (xs[i] - mx) * (ys[i] - my);
    sxx += (xs[i] - mx) ** 2;
  }
  return sxx === 0 ? null : sxy / sxx;
}

// MB per hour of one series of samples ({minute, kb}) after the warm-up minutes.
export function mbPerHour(samples, warmupMinutes) {
  const kept = samples.filter((s) => s.minute >= warmupMinutes && Number.isFinite(s.kb));
  const perMinute = slope(kept.map((s) => s.minute), kept.map((s) => s.kb / 1024));
  return perMinute === null ? null : perMinute * 60;
}

// The form in which the overlay compares Japanese lines: no white space at all, and the
// compatibility forms the recognizer mixes in (full-width digits, half-width kana) folded.
export function normalize(text) {
  return String(text ?? '').normalize('NFKC').replace(/\s+/gu, '');
}

// Levenshtein distance over code points divided by the longer length (0 for two empty strings).
export function distance(a, b) {
  const x = [...a];
  const y = [...b];
  if (!x.length && !y.length) return 0;
  let prev = Array.from({ length: y.length + 1 }, (_, j) => j);
  for (let i = 1; i <= x.length; i++) {
    const cur = [i];
    for (let j = 1; j <= y.length; j++) {
      cur[j] = Math.min(prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (x[i - 1] === y[j - 1] ? 0 : 1));
    }
    prev = cur;
  }
  return prev[y.length] / Math.max(x.length, y.length);
}

// How well the request's end holds the entry's last `tail` characters (1 = exactly). A request
// cut before the entry's last characters scores low here even when its overall distance is
// small, which is how a cut line would hide behind OCR noise. The request's own end is the
// anchor, give or take two characters the recognizer added or dropped.
function tailHeld(entry, request, tail) {
  const end = [...entry].slice(-tail).join('');
  const r = [...request];
  let best = 1;
  for (let len = Math.max(1, tail - 2); len <= tail + 2; len++) {
    best = Math.min(best, distance(end, r.slice(-len).join('')));
  }
  return 1 - best;
}

// One character of six missed or misread still passes: that much the recognizer does on its
// own, so a line cut by a single character cannot be told from noise.
const MIN_TAIL_HELD = 0.8;

// Matches what the game showed against what reached the backend.
//   entries: [{entry, text, shownAt, completeAt, clearedAt}] (times in ms since the epoch;
//            clearedAt null while still on screen)
//   requests: [{at, text}]
// An entry counts as translated when a request made while it was on screen (from `earlyMs`
// before the game reported it to `graceMs` after it left) matches it whole: overall distance at most `maxDistance` and its
// last `tail` characters present at the request's end. Requests that match no entry whole are fragments.
// `known` are all entries the game showed, also those outside the measured time: a request
// that carries one of them whole is not a fragment.
export function matchEntries(entries, requests,
  { maxDistance = 0.2, tail = 6, graceMs = 15000, earlyMs = 3000, known = entries } = {}) {
  const reqs = requests.map((r, i) => ({ i, at: r.at, text: normalize(r.text), used: false }));
  const out = [];
  for (const e of entries) {
    const text = normalize(e.text);
    // The game reports a text after it has painted it, and on a busy machine its reports come
    // in bursts later than the screen shows them; entries are all different, so a request a
    // little before the report cannot belong to another entry.
    const from = e.shownAt - earlyMs;
    const to = (e.clearedAt ?? Infinity) + graceMs;
    let best = null;
    for (const r of reqs) {
      if (r.at < from || r.at > to) continue;
      const d = distance(text, r.text);
      const held = tailHeld(text, r.text, Math.min(tail, [...text].length));
      const whole = d <= maxDistance && held >= MIN_TAIL_HELD;
      const better = !best || (whole && !best.whole) || (whole === best.whole && d < best.d);
      if (better) best = { r, d, whole };
    }
    const whole = Boolean(best?.whole);
    if (whole) best.r.used = true;
    out.push({
      entry: e.entry,
      text: e.text,
      translated: whole,
      distance: best ? Number(best.d.toFixed(3)) : null,
      request: best ? best.r.text : null,
      // From the entry being fully shown to the request that carried it whole.
      lagMs: whole && e.completeAt != null ? best.r.at - e.completeAt : null,
    });
  }
  // A request that carried some entry whole but was not the one counted for it (a second
  // request for the same entry) is a repeat, not a fragment.
  const texts = known.map((e) => normalize(e.text)).filter(Boolean);
  const fragments = reqs.filter((r) => !r.used && !texts.some((t) => isWhole(t, r.text, maxDistance, tail)));
  const repeats = reqs.filter((r) => !r.used && !fragments.includes(r)).length;
  // A fragment that is an entry up to one of its sentence ends was committed at that end, as
  // it should be; the others were cut in the middle of a sentence.
  const early = fragments.filter((r) => texts.some((t) => sentencePrefixes(t)
    .some((p) => isWhole(p, r.text, maxDistance, tail))));
  return {
    entries: out,
    shown: entries.length,
    translated: out.filter((m) => m.translated).length,
    fragments: fragments.map((r) => r.text),
    earlySentences: early.length,
    repeats,
  };
}

// The entry's beginnings that end at one of its sentence ends, the whole entry left out.
function sentencePrefixes(text) {
  const chars = [...text];
  const out = [];
  for (let i = 0; i < chars.length - 1; i++) if (SENTENCE_END.has(chars[i])) out.push(chars.slice(0, i + 1).join(''));
  return out;
}
const SENTENCE_END = new Set(['。', '！', '？', '．', '.', '!', '?', '…']);

function isWhole(entry, request, maxDistance, tail) {
  return distance(entry, request) <= maxDistance && tailHeld(entry, request, Math.min(tail, [...entry].length)) >= MIN_TAIL_HELD;
}

// Lines of the program's output and the backend's log that report a fault, grouped by their
// text with the numbers taken out (so "took 12ms" and "took 15ms" are one kind).
const PROGRAM_FAULT = /\berror\b|\bfail(ed|ure|s)?\b|CRITICAL|WARNING|\bpanic\b|\bcrash|\babort|\bsegfault|\bexception\b|\bthrow/i;

export function programErrors(lines) {
  return group(lines.filter((l) => PROGRAM_FAULT.test(l)));
}

// `[http] METHOD PATH STATUS TIMEms`, `... aborted by the client`, `... failed: ...`
export function backendErrors(lines) {
  const bad = [];
  for (const l of lines) {
    const m = /^\[http\] (\S+) (\S+) (\d{3}) /.exec(l);
    if (m && Number(m[3]) >= 400) bad.push(`${m[1]} ${m[2]} ${m[3]}`);
    else if (/^\[http\] .*(aborted by the client|failed:)/.test(l)) bad.push(l.split('\n')[0].slice(0, 200));
  }
  return group(bad, false);
}

function group(lines, withoutNumbers = true) {
  const counts = new Map();
  for (const l of lines) {
    const text = l.replace(/^\d{4}-\d\d-\d\d[T ][\d:.]+\s*/, '');
    const key = (withoutNumbers ? text.replace(/\d+/g, 'N') : text).slice(0, 240);
    counts.set(key, (counts.get(key) ?? 0) + 1);
  }
  return [...counts].map(([line, count]) => ({ line, count })).sort((a, b) => b.count - a.count);
}

export function median(xs) {
  if (!xs.length) return null;
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
}
