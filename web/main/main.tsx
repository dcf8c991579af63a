import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import '../shared/theme.css';
import { firstFrameFonts } from '../shared/firstFrameFonts';
// Loaded before the first render so the overlay's start-up requests find their listeners.
import './core/appStore';
import { MainApp } from './app/MainApp';

// Body text in three weights, headings, and the figures of the home page.
const FIRST_FRAME_FACES = [
  '400 1em "Noto Sans Thai"',
  '500 1em "Noto Sans Thai"',
  '600 1em "Noto Sans Thai"',
  '400 1em Kanit',
  '600 1em Kanit',
  '400 1em "IBM Plex Mono"',
];

void firstFrameFonts(FIRST_FRAME_FACES).then(() =>
  createRoot(document.getElementById('root')!).render(
    <StrictMode>
      <MainApp />
    </StrictMode>,
  ),
);
