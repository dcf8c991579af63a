// The little of the Deno runtime that the hosted entry points use, so that
// the whole function tree type-checks with plain tsc.
declare namespace Deno {
  const env: { get(name: string): string | undefined };
  function serve(handler: (req: Request) => Response | Promise<Response>): unknown;
}
