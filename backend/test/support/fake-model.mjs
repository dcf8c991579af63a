// A model API on 127.0.0.1 for tests: records each generateContent request
// and answers what the test planned (status, body, delay), else a fixed text.

import http from 'node:http';

export async function startFakeModel() {
  const requests = [];
  const planned = [];
  const server = http.createServer((req, res) => {
    const chunks = [];
    req.on('data', (c) => chunks.push(c));
    req.on('end', async () => {
      const text = Buffer.concat(chunks).toString('utf8');
      let body = null;
      try {
        body = JSON.parse(text);
      } catch {
        body = text;
      }
      requests.push({ method: req.method, path: req.url, headers: req.headers, body });
      const plan = planned.shift() ?? { text: 'model answer' };
      if (plan.delayMs) await new Promise((r) => setTimeout(r, plan.delayMs));
      if (res.destroyed) return;
      const status = plan.status ?? 200;
      const payload =
        plan.raw ??
        JSON.stringify(
          plan.body ?? {
            candidates: [{ content: { role: 'model', parts: [{ text: plan.text }] }, finishReason: 'STOP' }],
          },
        );
      res.writeHead(status, { 'Content-Type': 'application/json' });
      res.end(payload);
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}`,
    requests,
    plan(...replies) {
      planned.push(...replies);
    },
    reset() {
      requests.length = 0;
      planned.length = 0;
    },
    close() {
      server.closeAllConnections?.();
      return new Promise((resolve) => server.close(resolve));
    },
  };
}

export function modelText(request) {
  return {
    system: request.body.system_instruction.parts.map((p) => p.text).join('\n'),
    user: request.body.contents[0].parts
      .filter((p) => typeof p.text === 'string')
      .map((p) => p.text)
      .join('\n'),
  };
}
