// What the features forget when the player signs out. Each feature registers its own
// hook when its module loads, so the account knows none of them.
const hooks = new Set<() => void>();

/** Registers what to forget at sign-out; answers a function that takes it back. */
export function onSignOut(hook: () => void): () => void {
  hooks.add(hook);
  return () => void hooks.delete(hook);
}

/** Runs every registered hook; one that throws does not keep the others from running. */
export function runSignOutHooks(): void {
  for (const hook of hooks) {
    try {
      hook();
    } catch (e) {
      console.warn('[account] a sign-out hook failed', e);
    }
  }
}
