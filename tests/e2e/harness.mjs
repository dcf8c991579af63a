// The pieces of a real session that the end-to-end test and the road benchmark share:
// a private virtual display with a window manager and a compositor, the local backend,
// the stand-in game window and the program itself, all torn down together.
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

// Where the default build looks for its backend; only a private network makes it ours.
const BACKEND_PORT = 54321;
const BACKEND_URL = `http://127.0.0.1:${BACKEND_PORT}`;

// Runs this script again on a loopback network of its own, unless it already has one, and
// ends with that run's outcome. Every script that starts a session awaits it first: the
// program talks to its built-in backend port, which a developer's scripts/run.sh or
// another run may hold.
export async function inPrivateNetwork() {
  if (process.env.ORLU_PRIVATE_NET) return;
  const wrapper = fileURLToPath(new URL('../../scripts/private-net.sh', import.meta.url));
  const child = spawn(wrapper, [process.execPath, ...process.execArgv, ...process.argv.slice(1)], { stdio: 'inherit' });
  // The wrapper ends in an exec of this script, so a test runner's stop reaches the run itself.
  for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) process.on(signal, () => child.kill(signal));
  const code = await new Promise((resolve) => {
    child.once('error', () => resolve(1));
    child.once('exit', (c, signal) => resolve(c ?? 128 + (os.constants.signals[signal] ?? 0)));
  });
  process.exit(code);
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export async function waitFor(what, fn, timeoutMs = 20000, everyMs = 100) {
  const end = Date.now() + timeoutMs;
  let last;
  while (Date.now() < end) {
    try {
      last = await fn();
      if (last) return last;
    } catch (e) {
      last = e;
    }
    await sleep(everyMs);
  }
  throw new Error(`timed out waiting for ${what}${last instanceof Error ? `: ${last.message}` : ''}`);
}

function portFree(port) {
  return new Promise((resolve) => {
    const s = net.createServer();
    s.once('error', () => resolve(false));
    s.listen(port, '127.0.0.1', () => s.close(() => resolve(true)));
  });
}

// The end of every run: stop what it started, count what stays behind as a failure, and
// exit with the outcome.
export async function endRun(session, failed) {
  const left = await session.stop();
  if (left.length && !failed) failed = new Error(`processes left behind:\n${left.join('\n')}`);
  if (failed) {
    console.error(`[e2e] FAILED: ${failed.stack ?? failed}`);
    process.exit(1);
  }
  console.log('[e2e] passed');
}

// Runs a session's steps and photographs the screen when one fails; returns the failure, or
// null.
export async function attempt(session, steps, failureShot = 'failure.png') {
  try {
    await steps();
    return null;
  } catch (e) {
    try {
      session.screenshot(failureShot);
    } catch {
      // No display left to photograph.
    }
    return e;
  }
}

// Runs a session's steps, photographs the screen when one fails and ends the run with the
// outcome, so every script reports a failure the same way.
export async function runSession(session, steps, failureShot = 'failure.png') {
  await endRun(session, await attempt(session, steps, failureShot));
}

// Busy loops beside a run, as a loaded machine has them: each its own process, ended by `end`
// or when the script exits.
export function startBusyLoops(n) {
  const loops = Array.from({ length: n }, () => spawn('sh', ['-c', 'while :; do :; done'], { stdio: 'ignore' }));
  const end = () => loops.forEach((b) => b.kill('SIGKILL'));
  process.on('exit', end);
  return { count: loops.length, end };
}

// The load named on a bench's command line: "busy:N" (N busy loops), or "heavy" (a busy loop
// per core, and a process that keeps the memory bus busy by clearing a large buffer over and
// over), as a game and what runs beside it load a player's machine.
export function startLoad(name) {
  if (name === 'heavy') {
    const loops = startBusyLoops(os.cpus().length);
    const memory = spawn('dd', ['if=/dev/zero', 'of=/dev/null', 'bs=256M', 'count=100000000'], { stdio: 'ignore' });
    const end = () => {
      loops.end();
      memory.kill('SIGKILL');
    };
    process.on('exit', end);
    return { label: `${loops.count} busy loops and a memory-bus process`, end };
  }
  const loops = startBusyLoops(Number(name.replace(/^busy:/u, '')) || 0);
  return { label: `${loops.count} busy loops`, end: loops.end };
}

export class Session {
  constructor({ root, orlu, game, display = 98, artifacts }) {
    this.root = root;
    this.orluBin = orlu;
    this.gameBin = game;
    this.display = `:${display}`;
    this.artifacts = artifacts;
    this.dir = fs.mkdtempSync(path.join(os.tmpdir(), 'orlu-e2e-'));
    this.children = [];
    this.env = {
      ...process.env,
      DISPLAY: this.display,
      HOME: path.join(this.dir, 'home'),
      XDG_DATA_HOME: path.join(this.dir, 'data'),
      XDG_CONFIG_HOME: path.join(this.dir, 'config'),
      XDG_CACHE_HOME: path.join(this.dir, 'cache'),
      XDG_RUNTIME_DIR: path.join(this.dir, 'runtime'),
      NO_AT_BRIDGE: '1',
    };
    for (const k of ['HOME', 'XDG_DATA_HOME', 'XDG_CONFIG_HOME', 'XDG_CACHE_HOME', 'XDG_RUNTIME_DIR'])
      fs.mkdirSync(this.env[k], { recursive: true, mode: 0o700 });
    this.gameText = path.join(this.dir, 'game.txt');
    this.mailbox = path.join(this.dir, 'mailbox.txt');
    this.record = path.join(this.dir, 'record.jsonl');
    this.orluOut = '';
    this.orluLines = [];
    fs.mkdirSync(artifacts, { recursive: true });
  }

  // Every child gets its own process group so that it and whatever it started (the web
  // processes of the program) end together.
  start(name, cmd, args, opts = {}) {
    const child = spawn(cmd, args, { env: this.env, detached: true, stdio: ['ignore', 'pipe', 'pipe'], ...opts });
    const log = fs.createWriteStream(path.join(this.artifacts, `${name}.log`));
    child.stdout.on('data', (d) => {
      log.write(d);
      opts.onStdout?.(d.toString());
    });
    child.stderr.on('data', (d) => log.write(d));
    child.exited = new Promise((r) => child.once('exit', (code, signal) => r({ code, signal })));
    this.children.push({ name, child });
    return child;
  }

  x(cmd, ...args) {
    return execFileSync(cmd, args.map(String), { env: this.env, encoding: 'utf8', timeout: 30000 }).trim();
  }

  async startDesktop() {
    const num = freeDisplay(Number(this.display.slice(1)));
    this.display = `:${num}`;
    this.env.DISPLAY = this.display;
    fs.rmSync(`/tmp/.X${num}-lock`, { force: true });
    fs.rmSync(`/tmp/.X11-unix/X${num}`, { force: true });
    this.start('xvfb', 'Xvfb', [this.display, '-screen', '0', '1920x1080x24', '-nolisten', 'tcp']);
    await waitFor('the virtual display', () => {
      this.x('xdpyinfo');
      return true;
    });
    try {
      const out = this.x('dbus-launch', '--sh-syntax');
      const addr = /DBUS_SESSION_BUS_ADDRESS='([^']+)'/.exec(out);
      const pid = /DBUS_SESSION_BUS_PID=(\d+)/.exec(out);
      if (addr) this.env.DBUS_SESSION_BUS_ADDRESS = addr[1];
      if (pid) this.dbusPid = Number(pid[1]);
    } catch {
      // Without a session bus the tray stays hidden; the rest works.
    }
    this.start('openbox', 'openbox', []);
    this.start('xcompmgr', 'xcompmgr', []);
    await waitFor('the window manager', () => /window id/.test(this.x('xprop', '-root', '_NET_SUPPORTING_WM_CHECK')));
  }

  async startBackend(port = BACKEND_PORT) {
    // A connection that just closed can hold the port for a minute (TIME_WAIT).
    await waitFor(`port ${port} to be free (the default build talks to the backend there)`, () => portFree(port), 90000, 1000);
    let ready = false;
    this.start(
      'backend',
      process.execPath,
      [path.join(this.root, 'backend/local/server.mjs'), '--port', String(port), '--data', path.join(this.dir, 'backend'),
        '--mailbox', this.mailbox, '--record', this.record],
      { onStdout: (s) => { if (s.includes('orlu-backend listening')) ready = true; } },
    );
    await waitFor('the local backend', () => ready, 60000);
  }

  // A status-notifier watcher on the session bus, as a desktop panel runs one: the program's
  // tray item registers with it, and `trayClick` clicks its menu entries.
  async startTray() {
    this.trayItems = path.join(this.dir, 'tray-items.txt');
    this.start('tray', '/usr/bin/python3', [path.join(this.root, 'tests/e2e/tray.py'), 'watch', this.trayItems]);
    await waitFor('the tray watcher', () => {
      execFileSync('gdbus', ['call', '--session', '--dest', 'org.freedesktop.DBus', '--object-path', '/org/freedesktop/DBus',
        '--method', 'org.freedesktop.DBus.GetNameOwner', 'org.kde.StatusNotifierWatcher'], { env: this.env, stdio: 'ignore', timeout: 5000 });
      return true;
    }, 10000, 200);
  }

  async trayClick(label) {
    await waitFor('the tray item', () => fs.existsSync(this.trayItems) && fs.readFileSync(this.trayItems, 'utf8').trim() !== '', 20000, 200);
    this.x('/usr/bin/python3', path.join(this.root, 'tests/e2e/tray.py'), 'click', this.trayItems, label);
  }

  setGameText(text) {
    fs.writeFileSync(this.gameText + '.tmp', text);
    fs.renameSync(this.gameText + '.tmp', this.gameText);
  }

  async startGame(text, geometry = [200, 450, 1200, 360]) {
    this.setGameText(text);
    this.start('game', this.gameBin, [this.gameText, ...geometry]);
    this.gameWindow = await waitFor('the game window', () => this.x('xdotool', 'search', '--name', '^Test Game$').split('\n')[0], 20000, 200);
  }

  async startOrlu() {
    this.orlu = this.start('orlu', this.orluBin, [], {
      cwd: this.dir,
      onStdout: (s) => {
        this.orluOut += s;
        for (const line of s.split('\n')) if (line) this.orluLines.push({ at: performance.now(), line });
      },
    });
    await waitFor('the start line', () => this.orluOut.includes('[app] ORLU 1.0.11 starting'), 30000);
    // The overlay page asks for the OS facts once it has mounted: both pages are running.
    await waitFor('the pages', () => this.orluOut.includes('[os] build '), 60000);
    this.mainWindow = await waitFor('the main window', () => {
      const ids = this.x('xdotool', 'search', '--onlyvisible', '--name', '^ORLU$').split('\n').filter(Boolean);
      return ids[0];
    }, 30000, 200);
  }

  // Where the window's own area starts on the screen. xdotool's geometry counts a window
  // manager's frame twice (a decorated window comes out a title bar too low), so a region
  // marked from it would cut off the top of the game's box.
  windowOrigin(id) {
    const out = this.x('xwininfo', '-id', String(id));
    const x = /Absolute upper-left X:\s*(-?\d+)/.exec(out), y = /Absolute upper-left Y:\s*(-?\d+)/.exec(out);
    return { x: Number(x[1]), y: Number(y[1]) };
  }

  // Moves first and waits: the overlay takes clicks only after its click-through watcher
  // has seen the pointer over one of its controls.
  async click(x, y, settleMs = 250) {
    this.x('xdotool', 'mousemove', Math.round(x), Math.round(y));
    await sleep(settleMs);
    this.x('xdotool', 'click', '1');
  }

  async drag(from, to) {
    this.x('xdotool', 'mousemove', from.x, from.y);
    await sleep(250);
    this.x('xdotool', 'mousedown', '1');
    await sleep(150);
    const steps = 6;
    for (let i = 1; i <= steps; i++) {
      this.x('xdotool', 'mousemove', Math.round(from.x + ((to.x - from.x) * i) / steps), Math.round(from.y + ((to.y - from.y) * i) / steps));
      await sleep(40);
    }
    await sleep(150);
    this.x('xdotool', 'mouseup', '1');
  }

  type(text) {
    this.x('xdotool', 'type', '--delay', '25', text);
  }

  key(...keys) {
    this.x('xdotool', 'key', ...keys);
  }

  screenshot(name, window = 'root') {
    const file = path.join(this.artifacts, name);
    this.x('import', '-window', window, file);
    return file;
  }

  // The colour of one screen pixel as [r, g, b].
  pixel(x, y) {
    const out = this.x('import', '-window', 'root', '-crop', `1x1+${Math.round(x)}+${Math.round(y)}`, '-depth', '8', 'txt:-');
    const m = /\((\d+),(\d+),(\d+)/.exec(out.split('\n')[1] ?? '');
    return m ? [Number(m[1]), Number(m[2]), Number(m[3])] : null;
  }

  // Signs in as the player over the backend's own surface and answers `route` of its REST
  // surface as that player sees it.
  async playerRest(email, password, route) {
    const base = BACKEND_URL;
    const headers = { apikey: 'orlu-local-publishable-key', 'Content-Type': 'application/json' };
    if (!this.playerToken) {
      const res = await fetch(`${base}/auth/v1/token?grant_type=password`, { method: 'POST', headers, body: JSON.stringify({ email, password }) });
      const json = await res.json();
      if (!res.ok) throw new Error(`sign-in for the REST check failed: ${res.status} ${JSON.stringify(json)}`);
      this.playerToken = json.access_token;
    }
    const res = await fetch(`${base}/rest/v1/${route}`, { headers: { ...headers, Authorization: `Bearer ${this.playerToken}` } });
    if (!res.ok) throw new Error(`GET ${route}: ${res.status} ${await res.text()}`);
    return res.json();
  }

  mailboxCodes() {
    if (!fs.existsSync(this.mailbox)) return [];
    return fs.readFileSync(this.mailbox, 'utf8').split('\n').filter(Boolean).map((l) => JSON.parse(l));
  }

  records(fn) {
    if (!fs.existsSync(this.record)) return [];
    return fs.readFileSync(this.record, 'utf8').split('\n').filter(Boolean).map((l) => JSON.parse(l))
      .filter((r) => !fn || r.function === fn);
  }

  // The program's own translate requests. The main window's learning side calls the same
  // function to align sentences and enrich words; those carry a `mode` and are left out.
  hostTranslations() {
    return this.records('translate').filter((r) => r.body?.mode === undefined);
  }

  backendLog() {
    const file = path.join(this.artifacts, 'backend.log');
    return fs.existsSync(file) ? fs.readFileSync(file, 'utf8') : '';
  }

  logText() {
    const file = path.join(this.env.XDG_DATA_HOME, 'com.orlu.app', 'logs', 'orlu.log');
    return fs.existsSync(file) ? fs.readFileSync(file, 'utf8') : '';
  }

  // Proportional set size of the program and every process it started, in kB.
  // Proportional set size of the program and its web processes, each split by what the
  // memory holds (see pssParts).
  pssKb() {
    const pids = [this.orlu.pid, ...descendants(this.orlu.pid)];
    let total = 0;
    const parts = [];
    for (const pid of pids) {
      try {
        const smaps = fs.readFileSync(`/proc/${pid}/smaps`, 'utf8');
        const name = fs.readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
        const kinds = pssParts(smaps);
        const kb = Object.values(kinds).reduce((a, b) => a + b, 0);
        parts.push({ pid, name, kb, kinds });
        total += kb;
      } catch {
        // The process ended meanwhile.
      }
    }
    return { total, parts };
  }

  async stop() {
    const pids = [];
    for (const { child } of this.children.slice().reverse()) {
      if (child.exitCode !== null || child.signalCode !== null) continue;
      pids.push(child.pid);
      try {
        process.kill(-child.pid, 'SIGTERM');
      } catch {
        // Already gone.
      }
    }
    if (this.dbusPid) {
      try { process.kill(this.dbusPid, 'SIGTERM'); } catch { /* gone */ }
    }
    await Promise.race([Promise.all(this.children.map(({ child }) => child.exited)), sleep(5000)]);
    for (const pid of pids) {
      try { process.kill(-pid, 'SIGKILL'); } catch { /* gone */ }
    }
    await sleep(200);
    const left = this.leftovers();
    fs.rmSync(this.dir, { recursive: true, force: true });
    return left;
  }

  // Processes still running that belong to this session: in a process group it started, or
  // carrying its private folder in their environment or command line. Not by display number:
  // another run's server on the same number, in another root or network, is not ours.
  leftovers() {
    const left = [];
    const groups = new Set(this.children.map(({ child }) => child.pid));
    for (const entry of fs.readdirSync('/proc')) {
      if (!/^\d+$/.test(entry) || Number(entry) === process.pid) continue;
      try {
        const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
        const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
        if (fields[0] === 'Z') continue;
        const cmd = fs.readFileSync(`/proc/${entry}/cmdline`, 'utf8');
        const env = fs.readFileSync(`/proc/${entry}/environ`, 'utf8');
        if (groups.has(Number(fields[2])) || cmd.includes(this.dir) || env.includes(this.dir))
          left.push(`${entry} ${cmd.replace(/\0/g, ' ').trim()}`);
      } catch {
        // Gone, or not ours to read.
      }
    }
    return left;
  }
}

// The first display number from `wanted` downwards that no live X server holds.
function freeDisplay(wanted) {
  for (let n = wanted; n > wanted - 40; n--) {
    try {
      const pid = Number(fs.readFileSync(`/tmp/.X${n}-lock`, 'utf8').trim());
      process.kill(pid, 0);
    } catch (e) {
      // No lock file, or its server is gone: the number is free.
      if (e.code !== 'EPERM') return n;
    }
  }
  throw new Error('no free display number');
}

// The PSS of one process's mappings in kB, by kind: program code, fonts, OCR models,
// graphics buffers shared with the display or another process, the heap and other
// anonymous memory (JavaScript heaps, caches, software-rendered layers), other files.
export function pssParts(smaps) {
  const kinds = {};
  let kind = 'other';
  for (const line of smaps.split('\n')) {
    const head = /^[0-9a-f]+-[0-9a-f]+ (\S+) \S+ \S+ \d+\s*(.*)$/.exec(line);
    if (head) {
      const [, perms, file] = head;
      if (/\.(ttf|otf|ttc|pfb|woff2?)$|\/fonts\//.test(file)) kind = 'fonts';
      else if (/\.traineddata$/.test(file)) kind = 'ocr models';
      else if (/^\/dev\/dri|^\/memfd:|^\/dev\/shm|^\/SYSV|^\/dev\/zero|drm mm object|^\/dmabuf/.test(file)) kind = 'shared buffers';
      else if (file === '[heap]' || file === '') kind = 'heap and anonymous';
      else if (file.startsWith('[')) kind = file === '[stack]' ? 'heap and anonymous' : 'other';
      else if (perms.includes('x') || /\.so(\.|$)/.test(file)) kind = 'code';
      else kind = 'other files';
      continue;
    }
    const pss = /^Pss:\s+(\d+) kB/.exec(line);
    if (pss) kinds[kind] = (kinds[kind] ?? 0) + Number(pss[1]);
  }
  return kinds;
}

export function descendants(pid) {
  const children = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(entry));
    } catch {
      // Gone.
    }
  }
  const out = [];
  const queue = [pid];
  while (queue.length) {
    const p = queue.shift();
    for (const c of children.get(p) ?? []) {
      out.push(c);
      queue.push(c);
    }
  }
  return out;
}

// The account steps of the main window, driven with the pointer and the keyboard.
export async function signUp(s, email, password) {
  const main = s.windowOrigin(s.mainWindow);
  const at = (p) => [main.x + p.x, main.y + p.y];
  await s.click(...at(MAIN.account));
  await sleep(800);
  await s.click(...at(MAIN.signUpTab));
  await sleep(500);
  await s.click(...at(MAIN.emailField));
  s.type(email);
  s.key('Tab');
  s.type(password);
  s.key('Return');
  const code = await waitFor('the sign-up code', () => s.mailboxCodes().find((c) => c.to === email)?.code, 20000);
  await sleep(800);
  s.type(code);
  s.key('Return');
  await waitFor('the code to be verified', () => s.backendLog().includes('POST /auth/v1/verify 200'), 20000);
  await sleep(1500);
}

export async function signOutAndIn(s, email, password) {
  const main = s.windowOrigin(s.mainWindow);
  await s.click(main.x + MAIN.signOut.x, main.y + MAIN.signOut.y);
  await waitFor('the sign-out', () => s.backendLog().includes('POST /auth/v1/logout'), 20000);
  await sleep(1000);
  await signInWithPassword(s, email, password);
}

// On the account page showing its sign-in form: e-mail, password, Return.
export async function signInWithPassword(s, email, password) {
  const main = s.windowOrigin(s.mainWindow);
  await s.click(main.x + MAIN.emailField.x, main.y + MAIN.emailField.y);
  s.type(email);
  s.key('Tab');
  s.type(password);
  s.key('Return');
  await waitFor('the password sign-in', () => s.backendLog().includes('POST /auth/v1/token 200'), 20000);
  await sleep(1500);
}

// On the settings page: types a game context, creates a title and adds one glossary entry
// to it, with the keyboard from the context field on.
export async function setContextAndGlossary(s, { context, title, source, target }) {
  const main = s.windowOrigin(s.mainWindow);
  const at = (p) => [main.x + p.x, main.y + p.y];
  await s.click(...at(MAIN.settings));
  await sleep(1200);
  await s.click(...at(MAIN.contextField));
  s.type(context);
  await sleep(300);
  // help button, category filter, title choice, then "add a title"
  for (let i = 0; i < 4; i++) s.key('Tab');
  s.key('Return');
  await sleep(500);
  s.type(title);
  s.key('Return');
  await sleep(800);
  // the new title's entry form has the focus
  s.type(source);
  s.key('Tab');
  s.type(target);
  s.key('Return');
  await waitFor('the glossary entry in the backend', () => /POST \/rest\/v1\/orlu_glossary_terms 201/.test(s.backendLog()), 20000);
}

// Scrolls the settings page to its end, where the overlay's appearance is set.
export async function scrollSettingsToEnd(s) {
  const main = s.windowOrigin(s.mainWindow);
  s.x('xdotool', 'mousemove', main.x + MAIN.pageArea.x, main.y + MAIN.pageArea.y);
  for (let i = 0; i < 40; i++) s.x('xdotool', 'click', '5');
  await sleep(800);
}

// Hides the main window, shows the overlay and marks `box` (relative to the game window).
export async function markGameRegion(s, box) {
  const main = s.windowOrigin(s.mainWindow);
  await s.click(main.x + MAIN.close.x, main.y + MAIN.close.y);
  await sleep(800);
  s.key('F10');
  await waitFor('the overlay', () => s.x('xdotool', 'search', '--onlyvisible', '--name', '^ORLU Overlay$'), 20000, 200);
  await sleep(1500);
  await s.click(OVERLAY.selectRegion.x, OVERLAY.selectRegion.y);
  // The veil takes clicks once the page has reported it and the click-through watcher has
  // seen the pointer over it; a loaded machine takes its time for both.
  await sleep(2000);
  const game = s.windowOrigin(s.gameWindow);
  await s.drag({ x: game.x + box.x1, y: game.y + box.y1 }, { x: game.x + box.x2, y: game.y + box.y2 });
  await waitFor('the target line', () => s.orluOut.includes('[target] remember result=ok'), 10000);
}

export const GAME_TEXT_BOX = { x1: 270, y1: 110, x2: 930, y2: 250 };

// Where the controls are, relative to the top-left corner of their window, for the default
// layout of a fresh profile on a 1920x1080 screen at scale 1.
export const MAIN = {
  account: { x: 62, y: 777 },
  signUpTab: { x: 598, y: 177 },
  emailField: { x: 499, y: 233 },
  signOut: { x: 643, y: 183 },
  vocabulary: { x: 100, y: 232 },
  close: { x: 1255, y: 22 },
  settings: { x: 69, y: 315 },
  contextField: { x: 750, y: 610 },
  pageArea: { x: 700, y: 400 },
  // the thumb of the background-opacity slider at its default, with the page scrolled to its end
  opacityThumb: { x: 1132, y: 434 },
};
// Tab presses from the sidebar's vocabulary entry to the known switch of the first card:
// the rest of the sidebar (4), the capture switch and six steps of each of the four
// languages (28), automatic capture (1), filling in meanings (1), the add form (4).
export const VOCABULARY_TABS_TO_FIRST_CARD = 4 + 28 + 1 + 1 + 4 + 1;
export const OVERLAY = {
  // a spot of the toolbar's own background, in its header
  toolbarBackground: { x: 640, y: 26 },
  selectRegion: { x: 554, y: 78 },
  realtime: { x: 514, y: 226 },
  // the chips of the language read from
  source: { ja: { x: 526, y: 117 }, zh: { x: 562, y: 117 }, ko: { x: 600, y: 117 }, en: { x: 638, y: 117 } },
};
