import { describe, expect, it, vi } from 'vitest';
import { fireEvent, render, screen } from '@testing-library/react';
import { Button, type ButtonVariant } from './Button';
import { Section } from './Section';
import { StatCard } from './StatCard';

describe('Button', () => {
  it.each<ButtonVariant>(['default', 'secondary', 'ghost', 'outline', 'destructive'])(
    'a disabled %s button ignores clicks',
    (variant) => {
      const onClick = vi.fn();
      render(
        <Button variant={variant} disabled onClick={onClick}>
          go
        </Button>,
      );
      fireEvent.click(screen.getByRole('button', { name: 'go' }));
      expect(onClick).not.toHaveBeenCalled();
    },
  );

  it('is a plain button unless told otherwise, so it never submits a form by accident', () => {
    const onSubmit = vi.fn((e: Event) => e.preventDefault());
    render(
      <form onSubmit={(e) => onSubmit(e.nativeEvent)}>
        <Button>plain</Button>
        <Button type="submit">send</Button>
      </form>,
    );
    fireEvent.click(screen.getByRole('button', { name: 'plain' }));
    expect(onSubmit).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole('button', { name: 'send' }));
    expect(onSubmit).toHaveBeenCalledTimes(1);
  });
});

describe('Section', () => {
  it('with neither title nor action shows only its children', () => {
    const { container } = render(
      <Section>
        <p>body</p>
      </Section>,
    );
    const section = container.querySelector('section')!;
    expect(section.children).toHaveLength(1);
    expect(section.textContent).toBe('body');
  });

  it('shows a title row when only an action is given', () => {
    render(<Section action={<button type="button">more</button>}>body</Section>);
    expect(screen.getByRole('button', { name: 'more' })).toBeTruthy();
    expect(screen.queryByRole('heading')).toBeNull();
  });
});

describe('StatCard', () => {
  it.each([
    ['without a hint has no hint line', undefined, 2],
    ['with a hint has three lines', 'per session', 3],
  ])('%s', (_name, hint, lines) => {
    const { container } = render(<StatCard label="Total" value={4} hint={hint} />);
    expect(container.firstElementChild!.children).toHaveLength(lines);
  });
});
