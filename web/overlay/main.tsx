import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import '../shared/theme.css';

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <div />
  </StrictMode>,
);
