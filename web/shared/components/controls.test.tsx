import { describe, expect, it, vi } from 'vitest';
import { fireEvent, render, screen } from '@testing-library/react';
import { Switch } from './Switch';
import { Slider, sliderFill } from './Slider';

describe('Switch', () => {
  it.each([true, false])('reports the negated state when on=%s is clicked', (on) => {
    const change = vi.fn();
    render(<Switch checked={on} onChange={change} aria-label="s" />);
    const button = screen.getByRole('switch');
    expect(button.getAttribute('aria-checked')).toBe(String(on));
    expect(button.getAttribute('type')).toBe('button');
    fireEvent.click(button);
    expect(change).toHaveBeenCalledWith(!on);
  });

  it('does nothing when disabled', () => {
    const change = vi.fn();
    render(<Switch checked={false} onChange={change} disabled />);
    fireEvent.click(screen.getByRole('switch'));
    expect(change).not.toHaveBeenCalled();
  });
});

describe('Slider', () => {
  it.each([
    [0.66, 0.2, 0.95, (0.46 / 0.75) * 100],
    [0.8, 0.8, 1.6, 0],
    [1.6, 0.8, 1.6, 100],
    [1, 1, 1, 0],
  ])('fill of %s in [%s, %s]', (v, min, max, p) => expect(sliderFill(v, min, max)).toBeCloseTo(p));

  it('reports the value as a number', () => {
    const change = vi.fn();
    render(<Slider value={0.5} min={0.4} max={1} step={0.05} onChange={change} />);
    const input = screen.getByRole('slider') as HTMLInputElement;
    expect(input.style.background).toContain('rgb(236, 72, 153) 16.6');
    fireEvent.change(input, { target: { value: '0.75' } });
    expect(change).toHaveBeenCalledWith(0.75);
  });
});
