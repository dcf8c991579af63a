import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import '../shared/theme.css';
import { firstFrameFonts } from '../shared/firstFrameFonts';
import { getCurrentWindow, getWindow, host, openUrl } from '../shared/host';
import { OverlayController } from './engine/controller';
import { OverlayApp } from './components/OverlayApp';

const controller = new OverlayController({
  host,
  windows: {
    hideOverlay: () => getCurrentWindow().hide(),
    showMain: async () => {
      const main = getWindow('main');
      // Each step is tried even when the one before failed.
      await main.show().catch(() => {});
      await main.unminimize().catch(() => {});
      await main.setFocus().catch(() => {});
    },
    openUrl,
  },
});

// The toolbar's and the result's text: body text in two weights and the prompt's heading face.
const FIRST_FRAME_FACES = ['400 1em "Noto Sans Thai"', '500 1em "Noto Sans Thai"', '400 1em Kanit'];

void firstFrameFonts(FIRST_FRAME_FACES).then(() =>
  createRoot(document.getElementById('root')!).render(
    <StrictMode>
      <OverlayApp controller={controller} host={host} />
    </StrictMode>,
  ),
);
