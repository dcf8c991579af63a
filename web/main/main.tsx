import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import '../shared/theme.css';
// Loaded before the first render so the overlay's start-up requests find their listeners.
import './stores/appStore';
import { MainApp } from './MainApp';

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <MainApp />
  </StrictMode>,
);
