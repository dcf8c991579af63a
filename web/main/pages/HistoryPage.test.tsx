import { describe, expect, it } from 'vitest';
import { fireEvent, render, screen } from '@testing-library/react';
import { filterHistory, HistoryPage, SAMPLE_HISTORY } from './HistoryPage';

describe('history search', () => {
  it.each([
    ['', ['新しいゲームを始める', '지금 어디야?', '今日の会議は中止になりました。']],
    ['อยู่ไหน', ['지금 어디야?']],
    ['ゲーム', ['新しいゲームを始める']],
    ['การประชุม', ['今日の会議は中止になりました。']],
    ['เริ่ม', ['新しいゲームを始める']],
    ['ไม่มีแบบนี้', []],
  ])('"%s" keeps %o', (query, sources) => {
    expect(filterHistory(SAMPLE_HISTORY, query).map((r) => r.source)).toEqual(sources);
  });

  it('matches letter case as typed', () => {
    const rows = [{ source: 'Start', thai: 'เริ่ม', lang: 'en', age: '' }];
    expect(filterHistory(rows, 'Start')).toHaveLength(1);
    expect(filterHistory(rows, 'start')).toHaveLength(0);
  });

  it('narrows the rows as the player types and says when nothing matches', () => {
    render(<HistoryPage />);
    expect(screen.getAllByTestId('history-row')).toHaveLength(3);
    const box = screen.getByPlaceholderText('ค้นหาคำแปล…');
    fireEvent.change(box, { target: { value: 'ตอนนี้' } });
    const rows = screen.getAllByTestId('history-row');
    expect(rows).toHaveLength(1);
    expect(rows[0].textContent).toContain('KO');
    fireEvent.change(box, { target: { value: 'zzz' } });
    expect(screen.queryAllByTestId('history-row')).toHaveLength(0);
    expect(screen.getByText('ไม่พบผลลัพธ์')).toBeTruthy();
  });

  it('the export button is there but disabled', () => {
    render(<HistoryPage />);
    expect(screen.getByRole('button', { name: 'ส่งออก' }).hasAttribute('disabled')).toBe(true);
  });
});
