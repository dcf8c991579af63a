import { afterEach } from 'vitest';
import { cleanup, configure } from '@testing-library/react';

// A limit for a wait that never ends, not a measure of speed: a page opened for the first time
// brings its script with it, and on a machine shared by several builds that can take well
// over the default second.
configure({ asyncUtilTimeout: 10_000 });

// jsdom has neither matchMedia nor the Web Animations API, which motion and the
// fades use; small stand-ins keep components rendering.
if (typeof window !== 'undefined') {
  if (!window.matchMedia) {
    window.matchMedia = (query: string) =>
      ({
        matches: false,
        media: query,
        onchange: null,
        addListener: () => {},
        removeListener: () => {},
        addEventListener: () => {},
        removeEventListener: () => {},
        dispatchEvent: () => false,
      }) as MediaQueryList;
  }
  if (!Element.prototype.animate) {
    Element.prototype.animate = function animate() {
      const animation = {
        finished: Promise.resolve(),
        cancel: () => {},
        finish: () => {},
        pause: () => {},
        play: () => {},
        reverse: () => {},
        onfinish: null,
        oncancel: null,
        playState: 'finished',
        currentTime: 0,
        addEventListener: () => {},
        removeEventListener: () => {},
      };
      return animation as unknown as Animation;
    };
  }
  if (!window.ResizeObserver) {
    window.ResizeObserver = class {
      observe() {}
      unobserve() {}
      disconnect() {}
    } as unknown as typeof ResizeObserver;
  }
}

afterEach(() => {
  cleanup();
  try {
    localStorage.clear();
  } catch {
    // storage may be replaced by a test
  }
});
