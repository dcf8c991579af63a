-- A capture may reach the backend twice: the page sends it again when the answer to
-- the first call was lost on the way back. The page names each capture with a key; a
-- call whose key was already taken answers what the first call answered and counts
-- nothing. Calls without a key count every time, as before.
create table public.orlu_capture_receipts (
  user_id    uuid not null default auth.uid() references auth.users (id) on delete cascade,
  capture_id uuid not null,
  counted    integer not null default 0,
  created_at timestamptz not null default now(),
  primary key (user_id, capture_id)
);

alter table public.orlu_capture_receipts enable row level security;
grant select, insert, update, delete on table public.orlu_capture_receipts to authenticated;
create policy orlu_capture_receipts_select on public.orlu_capture_receipts
  for select to authenticated using ((select auth.uid()) = user_id);
create policy orlu_capture_receipts_insert on public.orlu_capture_receipts
  for insert to authenticated with check ((select auth.uid()) = user_id);
create policy orlu_capture_receipts_update on public.orlu_capture_receipts
  for update to authenticated using ((select auth.uid()) = user_id) with check ((select auth.uid()) = user_id);
create policy orlu_capture_receipts_delete on public.orlu_capture_receipts
  for delete to authenticated using ((select auth.uid()) = user_id);

-- The counting itself stays as it was, out of the exposed schema: a call that names
-- only p_words must find exactly one function, so the keyed one replaces it rather
-- than standing beside it.
create schema if not exists orlu_private;
grant usage on schema orlu_private to authenticated;
alter function public.orlu_capture_words(jsonb) set schema orlu_private;
alter function orlu_private.orlu_capture_words(jsonb) rename to count_captured_words;
revoke all on function orlu_private.count_captured_words(jsonb) from public, anon;
grant execute on function orlu_private.count_captured_words(jsonb) to authenticated;

create function public.orlu_capture_words(p_words jsonb, p_capture_id uuid default null)
returns integer
language plpgsql
security invoker
set search_path = ''
as $$
declare
  v_uid   uuid := auth.uid();
  v_count integer;
begin
  if v_uid is null then
    raise exception 'not signed in' using errcode = '42501';
  end if;
  if p_capture_id is null then
    return orlu_private.count_captured_words(p_words);
  end if;

  -- A page sends a capture again within its retry rounds; keys older than this are
  -- never met again.
  delete from public.orlu_capture_receipts
   where user_id = v_uid and created_at < now() - interval '30 days';
  -- Taken inside the call's transaction: a second call with the key waits here for
  -- the first one to commit, then finds the key taken. A call that fails rolls its
  -- key back with it.
  insert into public.orlu_capture_receipts (user_id, capture_id)
  values (v_uid, p_capture_id)
  on conflict (user_id, capture_id) do nothing;
  if not found then
    select r.counted into v_count
      from public.orlu_capture_receipts r
     where r.user_id = v_uid and r.capture_id = p_capture_id;
    return v_count;
  end if;

  v_count := orlu_private.count_captured_words(p_words);
  update public.orlu_capture_receipts
     set counted = v_count
   where user_id = v_uid and capture_id = p_capture_id;
  return v_count;
end
$$;

revoke all on function public.orlu_capture_words(jsonb, uuid) from public, anon;
grant execute on function public.orlu_capture_words(jsonb, uuid) to authenticated;
