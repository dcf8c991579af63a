/** The first character (not UTF-16 unit) of the e-mail, upper-cased. */
export function initialOf(email: string | null | undefined, fallback: string): string {
  const first = email ? Array.from(email)[0] : undefined;
  return first ? first.toUpperCase() : fallback;
}
