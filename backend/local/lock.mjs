// One stand-in per data directory: PGlite has no guard of its own against a
// second process opening the same files.

import { open, readFile, unlink } from 'node:fs/promises';

function alive(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch (e) {
    return e.code === 'EPERM';
  }
}

export async function acquireLock(file) {
  for (let attempt = 0; attempt < 2; attempt += 1) {
    try {
      const handle = await open(file, 'wx', 0o600);
      await handle.writeFile(`${process.pid}\n`);
      await handle.close();
      let released = false;
      return {
        async release() {
          if (released) return;
          released = true;
          await unlink(file).catch(() => {});
        },
      };
    } catch (e) {
      if (e.code !== 'EEXIST') throw e;
      const pid = Number((await readFile(file, 'utf8').catch(() => '')).trim());
      if (Number.isInteger(pid) && pid > 0 && pid !== process.pid && alive(pid)) {
        throw new Error(`the data directory is in use by process ${pid} (${file})`);
      }
      // Left behind by a process that is gone.
      await unlink(file).catch(() => {});
    }
  }
  throw new Error(`could not take the lock ${file}`);
}
