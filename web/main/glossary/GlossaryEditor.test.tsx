import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, fireEvent, render, screen, within } from '@testing-library/react';
import type { Session } from '@supabase/supabase-js';
import { createFakeHost } from '../../shared/testing/fakeHost';
import { useAuthStore } from '../account/authStore';
import { storedSession } from '../testing/session';
import { GlossaryEditor } from './GlossaryEditor';
import { UNCATEGORIZED, useGlossaryStore, type GlossaryStoreState, type GlossaryTerm } from './glossaryStore';
import { NOTHING_TO_IMPORT } from './PasteImporter';

// Each test renders a whole page; on a loaded machine the first one also pays for the imports.
vi.setConfig({ testTimeout: 20_000 });

const original = useGlossaryStore.getState();

let n = 0;
const row = (title: string, source: string, over: Partial<GlossaryTerm> = {}): GlossaryTerm => ({
  id: `r${++n}`,
  user_id: 'u',
  title_key: title,
  source_term: source,
  target_term: `${source}-th`,
  note: null,
  category: null,
  created_at: `2026-01-01T00:00:${String(n).padStart(2, '0')}Z`,
  ...over,
});

function stub(overrides: Partial<GlossaryStoreState> = {}) {
  const spies = {
    updateTerm: vi.fn(async () => {}),
    removeTerm: vi.fn(async () => {}),
    deleteTitle: vi.fn(async () => {}),
    deleteCategory: vi.fn(async () => {}),
    renameTitle: vi.fn(async () => ({ ok: true as const })),
    renameCategory: vi.fn(async () => ({ ok: true as const })),
    addTerm: vi.fn(async () => ({ ok: true as const })),
    bulkUpsertTerms: vi.fn(async () => ({ added: 0, updated: 0 })),
    ...overrides,
  };
  act(() => useGlossaryStore.setState(spies as Partial<GlossaryStoreState>));
  return spies;
}

const signIn = () => act(() => useAuthStore.setState({ session: storedSession() as unknown as Session }));

beforeEach(() => {
  createFakeHost({ label: 'main' });
  useGlossaryStore.setState({
    ...original,
    terms: [],
    activeTitle: '',
    activeCategory: '',
    pendingCategory: null,
    load: 'loaded',
    notice: '',
  });
  useAuthStore.setState({ session: null, user: null });
});
afterEach(() => {
  vi.useRealTimers();
});

const flush = () =>
  act(async () => {
    for (let i = 0; i < 10; i++) await Promise.resolve();
  });
const select = (label: string) => screen.getByRole('combobox', { name: label }) as HTMLSelectElement;
const options = (label: string) => [...select(label).options].map((o) => o.textContent);

describe('reading and refusals', () => {
  it.each([
    ['idle', 'กำลังโหลด glossary…'],
    ['loading', 'กำลังโหลด glossary…'],
    ['failed', 'โหลด glossary ไม่สำเร็จ'],
  ] as const)('while the read is %s it says so instead of showing an empty title', (load, text) => {
    signIn();
    useGlossaryStore.setState({ load, activeTitle: 'T' });
    render(<GlossaryEditor />);
    expect(screen.getByText(text)).toBeTruthy();
    expect(screen.queryByText('ยังไม่มีคำใน “T” เพิ่มด้านล่าง')).toBeNull();
    expect(screen.queryByLabelText('วางรายการจาก AI')).toBeNull();
  });

  it('a failed read offers a retry that reads again', () => {
    signIn();
    const fetch = vi.fn(async () => {});
    stub({ fetch });
    useGlossaryStore.setState({ load: 'failed' });
    render(<GlossaryEditor />);
    fireEvent.click(screen.getByRole('button', { name: 'ลองใหม่' }));
    expect(fetch).toHaveBeenCalledTimes(1);
  });

  it('a refused change is said in Thai until dismissed', () => {
    signIn();
    useGlossaryStore.setState({ activeTitle: 'T', terms: [row('T', 'Aria')], notice: 'ลบคำไม่สำเร็จ ลองใหม่' });
    render(<GlossaryEditor />);
    expect(screen.getByRole('alert').textContent).toContain('ลบคำไม่สำเร็จ ลองใหม่');
    fireEvent.click(screen.getByRole('button', { name: 'ปิด' }));
    expect(screen.queryByText('ลบคำไม่สำเร็จ ลองใหม่')).toBeNull();
  });

  it('a change to one stored field leaves the text being typed in another', () => {
    signIn();
    const first = row('T', 'Aria');
    useGlossaryStore.setState({ activeTitle: 'T', terms: [first] });
    render(<GlossaryEditor />);
    const entry = screen.getByTestId('glossary-entry');
    fireEvent.change(within(entry).getByLabelText('โน้ต'), { target: { value: 'half typed' } });
    act(() => useGlossaryStore.setState({ terms: [{ ...first, target_term: 'อาเรีย' }] }));
    expect((within(entry).getByLabelText('คำแปล') as HTMLInputElement).value).toBe('อาเรีย');
    expect((within(entry).getByLabelText('โน้ต') as HTMLInputElement).value).toBe('half typed');
  });
});

describe('layout', () => {
  it('signed out it only asks to sign in', () => {
    render(<GlossaryEditor />);
    expect(screen.getByText('เข้าสู่ระบบเพื่อใช้ glossary (คำแปลผูกกับบัญชีของคุณ)')).toBeTruthy();
    expect(screen.queryByRole('combobox')).toBeNull();
  });

  it('without an active title it asks for one and has no importer', () => {
    signIn();
    render(<GlossaryEditor />);
    expect(screen.getByText('เลือกหรือเพิ่มหัวข้อก่อน เพื่อเริ่มใส่คำแปลเฉพาะ')).toBeTruthy();
    expect(screen.queryByText('วางรายการจาก AI (เพิ่มทีละหลายคำ)')).toBeNull();
    expect(options('หมวด')).toEqual(['ทั้งหมด', 'ไม่ระบุ']);
  });

  it('with the filter "none" lists only titles without a category, and the active title still shows', () => {
    signIn();
    useGlossaryStore.setState({
      terms: [row('Game', 'a', { category: 'เกม' }), row('Loose', 'b'), row('Other', 'c')],
      activeTitle: 'Game',
      activeCategory: UNCATEGORIZED,
    });
    render(<GlossaryEditor />);
    expect(options('หมวด')).toEqual(['ทั้งหมด', 'เกม', 'ไม่ระบุ']);
    expect(options('หัวข้อ')).toEqual(['เลือกหัวข้อ', 'Loose', 'Other', 'Game']);
    expect(select('หัวข้อ').value).toBe('Game');
    // no rename or delete of the "none" filter
    expect(screen.queryByRole('button', { name: 'แก้ชื่อหมวด' })).toBeNull();
  });

  it('an empty title says so; the sort choice shows from two entries on', () => {
    signIn();
    useGlossaryStore.setState({ terms: [row('One', 'a'), row('Two', 'b'), row('Two', 'c')], activeTitle: 'Lumina' });
    const view = render(<GlossaryEditor />);
    expect(screen.getByText('ยังไม่มีคำใน “Lumina” เพิ่มด้านล่าง')).toBeTruthy();
    expect(screen.queryByRole('combobox', { name: 'เรียงตาม' })).toBeNull();
    act(() => useGlossaryStore.setState({ activeTitle: 'One' }));
    expect(screen.queryByRole('combobox', { name: 'เรียงตาม' })).toBeNull();
    act(() => useGlossaryStore.setState({ activeTitle: 'Two' }));
    expect(options('เรียงตาม')).toEqual(['ต้นฉบับ A–Z', 'ต้นฉบับ Z–A', 'เพิ่มล่าสุด']);
    view.unmount();
  });
});

describe('sorting the entries', () => {
  it('keeps the chosen order in page storage; "recent" puts the last added first', () => {
    signIn();
    useGlossaryStore.setState({ terms: [row('T', 'b'), row('T', 'c'), row('T', 'a')], activeTitle: 'T' });
    render(<GlossaryEditor />);
    const shown = () => screen.getAllByLabelText('คำต้นฉบับ').map((i) => (i as HTMLInputElement).value);
    expect(shown()).toEqual(['a', 'b', 'c']);
    fireEvent.change(select('เรียงตาม'), { target: { value: 'recent' } });
    expect(shown()).toEqual(['a', 'c', 'b']);
    expect(localStorage.getItem('ol:glossarySort')).toBe('recent');
    fireEvent.change(select('เรียงตาม'), { target: { value: 'za' } });
    expect(shown()).toEqual(['c', 'b', 'a']);
  });
});

describe('entry rows', () => {
  it('blurring sends a real change; spaces alone or a blank target send nothing; trash removes at once', async () => {
    signIn();
    const s = stub();
    const r = row('T', 'Aria', { target_term: 'อาเรีย', note: null });
    useGlossaryStore.setState({ terms: [r], activeTitle: 'T' });
    render(<GlossaryEditor />);
    const source = screen.getByLabelText('คำต้นฉบับ');
    fireEvent.change(source, { target: { value: '  Aria ' } });
    expect(screen.queryByRole('button', { name: 'บันทึก' })).toBeNull();
    fireEvent.blur(source);
    expect(s.updateTerm).not.toHaveBeenCalled();

    const note = screen.getByLabelText('โน้ต');
    fireEvent.change(note, { target: { value: ' หญิง ' } });
    expect(screen.getByRole('button', { name: 'บันทึก' })).toBeTruthy();
    fireEvent.blur(note);
    expect(s.updateTerm).toHaveBeenCalledWith(r.id, { source_term: '  Aria ', target_term: 'อาเรีย', note: ' หญิง ' });

    // a blank target is not saved
    fireEvent.change(screen.getByLabelText('คำแปล'), { target: { value: ' ' } });
    fireEvent.blur(screen.getByLabelText('คำแปล'));
    expect(s.updateTerm).toHaveBeenCalledTimes(1);

    fireEvent.click(screen.getByRole('button', { name: 'ลบ' }));
    expect(s.removeTerm).toHaveBeenCalledWith(r.id);
  });

  it('the one-entry form adds to the active title, shows a refusal and clears after success', async () => {
    signIn();
    const addTerm = vi
      .fn()
      .mockResolvedValueOnce({ ok: false, message: 'กรอกทั้งคำต้นทางและคำแปล' })
      .mockResolvedValueOnce({ ok: true });
    stub({ addTerm });
    useGlossaryStore.setState({ activeTitle: 'T' });
    render(<GlossaryEditor />);
    const field = (p: string) => screen.getByPlaceholderText(p) as HTMLInputElement;
    fireEvent.change(field('คำต้นฉบับ (เช่น Aria)'), { target: { value: 'Kaito' } });
    fireEvent.click(screen.getByRole('button', { name: 'เพิ่ม' }));
    await flush();
    expect(screen.getByRole('alert').textContent).toBe('กรอกทั้งคำต้นทางและคำแปล');
    expect(field('คำต้นฉบับ (เช่น Aria)').value).toBe('Kaito');
    fireEvent.change(field('คำแปล (เช่น อาเรีย)'), { target: { value: 'ไคโตะ' } });
    fireEvent.click(screen.getByRole('button', { name: 'เพิ่ม' }));
    await flush();
    expect(addTerm.mock.calls).toEqual([
      ['T', 'Kaito', '', ''],
      ['T', 'Kaito', 'ไคโตะ', ''],
    ]);
    expect(field('คำต้นฉบับ (เช่น Aria)').value).toBe('');
    expect(screen.queryByRole('alert')).toBeNull();
  });
});

describe('titles and categories', () => {
  it('creates a title with a category chosen from the chips', () => {
    signIn();
    const createTitle = vi.fn();
    useGlossaryStore.setState({
      terms: [row('A', 'a', { category: 'อนิเมะ' }), row('B', 'b', { category: 'เกม' })],
      createTitle,
    });
    render(<GlossaryEditor />);
    fireEvent.click(screen.getByRole('button', { name: 'เพิ่มหัวข้อ' }));
    const chips = screen.getByText('หมวด:', { selector: 'span.text-xs' }).parentElement!;
    expect(
      within(chips)
        .getAllByRole('button')
        .map((b) => b.textContent),
    ).toEqual(['เกม', 'อนิเมะ', 'K-pop', 'หนัง-ซีรีส์', 'เพลง', 'บทความ']);
    fireEvent.click(within(chips).getByRole('button', { name: 'K-pop' }));
    expect(within(chips).getByRole('button', { name: 'K-pop' }).getAttribute('aria-pressed')).toBe('true');
    expect(document.activeElement).toBe(screen.getByPlaceholderText('ชื่อเกม / เพลง / บทความ'));
    fireEvent.click(screen.getByRole('button', { name: 'สร้าง' }));
    expect(createTitle).not.toHaveBeenCalled(); // no title yet
    fireEvent.change(screen.getByPlaceholderText('ชื่อเกม / เพลง / บทความ'), { target: { value: 'NOVA9' } });
    fireEvent.click(screen.getByRole('button', { name: 'สร้าง' }));
    expect(createTitle).toHaveBeenCalledWith('NOVA9', 'K-pop');
    expect(screen.queryByPlaceholderText('ชื่อเกม / เพลง / บทความ')).toBeNull();
    // the new title's first entry is next
    act(() => useGlossaryStore.setState({ activeTitle: 'NOVA9' }));
    expect(document.activeElement).toBe(screen.getByPlaceholderText('คำต้นฉบับ (เช่น Aria)'));
  });

  it('a refused rename keeps the form with its message; a good one closes it', async () => {
    signIn();
    const renameTitle = vi
      .fn()
      .mockResolvedValueOnce({ ok: false, message: 'ชื่อนี้มีอยู่แล้ว' })
      .mockResolvedValueOnce({ ok: true });
    stub({ renameTitle });
    useGlossaryStore.setState({ terms: [row('Old', 'a')], activeTitle: 'Old' });
    render(<GlossaryEditor />);
    fireEvent.click(screen.getByRole('button', { name: 'แก้ชื่อหัวข้อ' }));
    const field = screen.getByPlaceholderText('ชื่อหัวข้อใหม่') as HTMLInputElement;
    expect(field.value).toBe('Old');
    fireEvent.change(field, { target: { value: 'Taken' } });
    fireEvent.click(screen.getByRole('button', { name: 'บันทึก' }));
    await flush();
    expect(screen.getByRole('alert').textContent).toBe('ชื่อนี้มีอยู่แล้ว');
    fireEvent.change(field, { target: { value: 'New' } });
    fireEvent.click(screen.getByRole('button', { name: 'บันทึก' }));
    await flush();
    expect(renameTitle.mock.calls).toEqual([
      ['Old', 'Taken'],
      ['Old', 'New'],
    ]);
    expect(screen.queryByPlaceholderText('ชื่อหัวข้อใหม่')).toBeNull();
  });

  it('deleting a category asks first, naming every title and entry it takes', () => {
    signIn();
    const s = stub();
    useGlossaryStore.setState({
      terms: [
        row('Lumina', 'a', { category: 'เกม' }),
        row('Lumina', 'b', { category: 'เกม' }),
        row('Neon', 'c', { category: 'เกม' }),
        row('Song', 'd', { category: 'เพลง' }),
      ],
      activeCategory: 'เกม',
    });
    render(<GlossaryEditor />);
    fireEvent.click(screen.getByRole('button', { name: 'ลบหมวด (ทั้งหัวข้อและคำแปล)' }));
    const dialog = screen.getByRole('dialog', { name: 'ลบหมวด' });
    expect(dialog.getAttribute('aria-modal')).toBe('true');
    expect(within(dialog).getByText(/^ลบหมวด “/).textContent).toBe(
      'ลบหมวด “เกม”?\nจะลบ 2 หัวข้อ (Lumina, Neon) และคำแปลทั้งหมด 3 คำ\nกู้คืนไม่ได้',
    );
    fireEvent.click(within(dialog).getByRole('button', { name: 'ยกเลิก' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(s.deleteCategory).not.toHaveBeenCalled();

    fireEvent.click(screen.getByRole('button', { name: 'ลบหมวด (ทั้งหัวข้อและคำแปล)' }));
    fireEvent.click(within(screen.getByRole('dialog')).getByRole('button', { name: 'ลบ' }));
    expect(s.deleteCategory).toHaveBeenCalledWith('เกม');
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('deleting a title asks with its entry count; Escape and the backdrop close without deleting', () => {
    signIn();
    const s = stub();
    useGlossaryStore.setState({ terms: [row('Lumina', 'a'), row('Lumina', 'b')], activeTitle: 'Lumina' });
    render(<GlossaryEditor />);
    const ask = () => fireEvent.click(screen.getByRole('button', { name: 'ลบหัวข้อ (และคำแปลทั้งหมด)' }));
    ask();
    expect(within(screen.getByRole('dialog', { name: 'ลบหัวข้อ' })).getByText(/^ลบหัวข้อ “/).textContent).toBe(
      'ลบหัวข้อ “Lumina” และคำแปลทั้งหมด 2 คำ?\nกู้คืนไม่ได้',
    );
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
    ask();
    fireEvent.click(screen.getByRole('dialog'));
    expect(screen.getByRole('dialog')).toBeTruthy(); // a click inside stays
    fireEvent.click(screen.getByTestId('modal-backdrop'));
    expect(screen.queryByRole('dialog')).toBeNull();
    ask();
    fireEvent.click(within(screen.getByRole('dialog')).getByRole('button', { name: 'ลบ' }));
    expect(s.deleteTitle).toHaveBeenCalledWith('Lumina');
  });
});

describe('paste importer', () => {
  const area = () => screen.getByLabelText('วางรายการจาก AI') as HTMLTextAreaElement;
  const paste = (text: string) => fireEvent.change(area(), { target: { value: text } });

  it('previews the parsed lines with the skipped count, and editing drops the preview', () => {
    signIn();
    stub();
    useGlossaryStore.setState({ activeTitle: 'T' });
    render(<GlossaryEditor />);
    expect(screen.getByRole('button', { name: 'ดูตัวอย่างก่อนเพิ่ม' }).hasAttribute('disabled')).toBe(true);
    paste('Aria = อาเรีย = หญิง\nbroken line\nKaito = ไคโตะ');
    fireEvent.click(screen.getByRole('button', { name: 'ดูตัวอย่างก่อนเพิ่ม' }));
    const preview = screen.getByTestId('paste-preview');
    expect(preview.firstElementChild!.textContent).toBe('จะเพิ่ม/อัปเดต 2 รายการ · ข้าม 1 บรรทัด (ผิดรูปแบบ)');
    expect([...preview.querySelectorAll('li')].map((li) => li.textContent)).toEqual([
      'Aria → อาเรีย (หญิง)',
      'Kaito → ไคโตะ',
    ]);
    paste('Aria = อาเรีย');
    expect(screen.queryByTestId('paste-preview')).toBeNull();
  });

  it('imports into the active title and reports added, updated and skipped, then clears', async () => {
    signIn();
    const s = stub({ bulkUpsertTerms: vi.fn(async () => ({ added: 1, updated: 1 })) });
    useGlossaryStore.setState({ activeTitle: 'T' });
    render(<GlossaryEditor />);
    paste('Aria = อาเรีย\n= x\nnothing\nKaito = ไคโตะ = ชาย');
    fireEvent.click(screen.getByRole('button', { name: 'เพิ่มทั้งหมด' }));
    await flush();
    expect(s.bulkUpsertTerms).toHaveBeenCalledWith('T', [
      { source: 'Aria', target: 'อาเรีย', note: '' },
      { source: 'Kaito', target: 'ไคโตะ', note: 'ชาย' },
    ]);
    expect(screen.getByRole('status').textContent).toBe('เพิ่ม 1 · อัปเดต 1 · ข้าม 2');
    expect(area().value).toBe('');
  });

  it.each([
    ['nothing usable', 'just text', null, NOTHING_TO_IMPORT],
    ['a refusal', 'a = b', { error: 'เพิ่มไม่สำเร็จ ลองใหม่' }, 'เพิ่มไม่สำเร็จ ลองใหม่'],
  ])('%s keeps the text and says why', async (_what, text, answer, message) => {
    signIn();
    const s = stub({ bulkUpsertTerms: vi.fn(async () => answer ?? { added: 0, updated: 0 }) });
    useGlossaryStore.setState({ activeTitle: 'T' });
    render(<GlossaryEditor />);
    paste(text);
    fireEvent.click(screen.getByRole('button', { name: 'เพิ่มทั้งหมด' }));
    await flush();
    expect(screen.getByRole('status').textContent).toBe(message);
    expect(area().value).toBe(text);
    expect(s.bulkUpsertTerms).toHaveBeenCalledTimes(answer ? 1 : 0);
  });
});
