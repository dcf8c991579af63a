// Command line of the stand-in.

import os from 'node:os';
import path from 'node:path';

export function defaultDataDir(env) {
  const base =
    env.XDG_DATA_HOME && path.isAbsolute(env.XDG_DATA_HOME)
      ? env.XDG_DATA_HOME
      : path.join(env.HOME || os.homedir(), '.local', 'share');
  return path.join(base, 'orlu-backend');
}

export function usage() {
  return [
    'usage: node backend/local/server.mjs [--port N] [--data DIR] [--mailbox FILE] [--record FILE] [--quiet]',
    '  --port N        port on 127.0.0.1 (default 54321; 0 picks a free one)',
    '  --data DIR      data directory (default $XDG_DATA_HOME/orlu-backend or ~/.local/share/orlu-backend)',
    '  --mailbox FILE  where one-time codes are appended (default DIR/mailbox.jsonl)',
    '  --record FILE   append one JSON line per function request received',
    '  --quiet         no line per HTTP request',
  ].join('\n');
}

export function parseArgs(argv, env) {
  const options = { port: 54321, data: defaultDataDir(env), mailbox: null, record: null, quiet: false, help: false };
  for (let i = 0; i < argv.length; i += 1) {
    const arg = argv[i];
    const eq = arg.indexOf('=');
    const name = arg.startsWith('--') && eq > 0 ? arg.slice(0, eq) : arg;
    const inline = arg.startsWith('--') && eq > 0 ? arg.slice(eq + 1) : undefined;
    const value = () => {
      if (inline !== undefined) return inline;
      i += 1;
      if (i >= argv.length || argv[i] === '') throw new Error(`${name} needs a value`);
      return argv[i];
    };
    switch (name) {
      case '--port': {
        const v = value();
        const port = Number(v);
        if (!/^\d+$/.test(v) || port > 65535) throw new Error(`--port must be a number from 0 to 65535, not ${v}`);
        options.port = port;
        break;
      }
      case '--data':
        options.data = value();
        break;
      case '--mailbox':
        options.mailbox = value();
        break;
      case '--record':
        options.record = value();
        break;
      case '--quiet':
        options.quiet = true;
        break;
      case '--help':
      case '-h':
        options.help = true;
        break;
      default:
        throw new Error(`unknown option ${arg}`);
    }
  }
  return options;
}
