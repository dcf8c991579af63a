// Region selection: the player drags a rectangle over the game, and the host remembers the
// window under it. Only the answer to the latest rectangle counts.
import type { RegionFrac } from '../../shared/commands';
import { TARGET_LOST_TEXT, targetLostText } from '../../shared/errors';
import type { Host } from '../../shared/host';
import { MIN_SELECTION_PX } from './constants';
import type { OverlayStore } from './state';
import { TOO_SMALL_KEPT_NOTICE, TOO_SMALL_NOTICE } from './texts';

const isTooSmallNotice = (notice: string) => notice === TOO_SMALL_NOTICE || notice === TOO_SMALL_KEPT_NOTICE;

export class RegionSelection {
  private seq = 0;

  constructor(
    private readonly host: Host,
    private readonly store: OverlayStore,
    private readonly started: () => void,
  ) {}

  enter(): void {
    if (isTooSmallNotice(this.store.getState().notice)) this.store.setState({ notice: '' });
    this.store.setState({
      quickOpen: false,
      translation: null,
      ocr: null,
      error: '',
      allKnown: false,
      suspect: null,
      correctionOpen: false,
      correctionText: '',
      lastSkipped: null,
      selecting: true,
    });
    this.started();
  }

  cancel(): void {
    this.store.setState({ selecting: false });
  }

  /** Mouse up on the selection layer, with the dragged rectangle in CSS pixels or none. */
  finish(
    rect: { left: number; top: number; width: number; height: number } | null,
    viewport: { width: number; height: number },
  ): void {
    this.store.setState({ selecting: false });
    if (!rect) return;
    if (rect.width < MIN_SELECTION_PX || rect.height < MIN_SELECTION_PX) {
      // A click without movement leaves selection quietly, as Escape does.
      if (rect.width > 0 || rect.height > 0)
        this.store.setState({ notice: this.store.getState().region ? TOO_SMALL_KEPT_NOTICE : TOO_SMALL_NOTICE });
      return;
    }
    if (!(viewport.width > 0 && viewport.height > 0)) return;
    if (isTooSmallNotice(this.store.getState().notice)) this.store.setState({ notice: '' });
    const region: RegionFrac = {
      fx: rect.left / viewport.width,
      fy: rect.top / viewport.height,
      fw: rect.width / viewport.width,
      fh: rect.height / viewport.height,
    };
    this.store.setState({ region });
    const seq = ++this.seq;
    this.host.invoke('remember_target', { ...region }).then(
      (status) => {
        if (seq !== this.seq) return;
        this.store.setState({ error: status?.found === true ? '' : targetLostText(status?.state) });
      },
      () => {
        if (seq === this.seq) this.store.setState({ error: TARGET_LOST_TEXT });
      },
    );
  }
}
