// Stand-in for the per-language capture and level settings of the learning side, which
// replace this file; it keeps the settings page building until then.
export function CaptureLevelSettings() {
  return null;
}
