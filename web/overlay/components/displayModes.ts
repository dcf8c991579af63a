import { Captions, MessageSquare, RectangleHorizontal, type LucideIcon } from 'lucide-react';
import type { DisplayMode } from '../engine/types';

export const DISPLAY_MODES: readonly { id: DisplayMode; label: string; short: string; icon: LucideIcon }[] = [
  { id: 'pill', label: 'พิล (ในแถบ)', short: 'พิล', icon: MessageSquare },
  { id: 'panel', label: 'แผ่นทับพื้นที่', short: 'แผ่นทับ', icon: RectangleHorizontal },
  { id: 'subtitle', label: 'คำบรรยาย', short: 'คำบรรยาย', icon: Captions },
];

export const modeShortLabel = (id: DisplayMode) => DISPLAY_MODES.find((m) => m.id === id)?.short ?? id;
