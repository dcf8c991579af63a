import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import '../shared/theme.css';

// Placeholder entry of the main window until its page lands.
createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <div />
  </StrictMode>,
);
