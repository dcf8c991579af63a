// Whole tables read past the backend's row limit per answer.

/** Rows per answer: the hosted project's limit, so a full answer means "ask for more". */
export const ROW_PAGE_SIZE = 1000;

type Page = PromiseLike<{ data: unknown; error: unknown }>;

/**
 * Every row a paged query gives, or null when any page fails: a count cut short at the
 * backend's limit must never pass for the whole. The query must have a stable order.
 */
export async function readAllPages(page: (from: number, to: number) => Page): Promise<unknown[] | null> {
  const rows: unknown[] = [];
  for (let from = 0; ; from += ROW_PAGE_SIZE) {
    const { data, error } = await page(from, from + ROW_PAGE_SIZE - 1);
    if (error || !Array.isArray(data)) return null;
    rows.push(...data);
    if (data.length < ROW_PAGE_SIZE) return rows;
  }
}
