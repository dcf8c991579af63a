import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import '../shared/theme.css';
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

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <OverlayApp controller={controller} host={host} />
  </StrictMode>,
);
