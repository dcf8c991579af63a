/**
 * Follows the pointer until the button is released. Listening on the window keeps the drag
 * alive wherever the pointer goes; the transparent drag layer keeps the host sending clicks.
 */
export function startPointerDrag(handlers: { move(x: number, y: number): void; end(): void }): () => void {
  const onMove = (e: MouseEvent) => handlers.move(e.clientX, e.clientY);
  const stop = () => {
    window.removeEventListener('mousemove', onMove);
    window.removeEventListener('mouseup', stop);
    handlers.end();
  };
  window.addEventListener('mousemove', onMove);
  window.addEventListener('mouseup', stop);
  return stop;
}
