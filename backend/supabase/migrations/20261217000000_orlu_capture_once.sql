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

-- One function with an optional key, not two overloads: a call that names only
-- p_words must find exactly one.
drop function public.orlu_capture_words(jsonb);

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
  if p_words is null or jsonb_typeof(p_words) <> 'array' then
    raise exception 'p_words must be a JSON array' using errcode = '22023';
  end if;
  if jsonb_array_length(p_words) > 500 then
    raise exception 'p_words holds more than 500 words' using errcode = '22023';
  end if;

  if p_capture_id is not null then
    -- A page sends a capture again within its retry rounds; keys older than this
    -- are never met again.
    delete from public.orlu_capture_receipts
     where user_id = v_uid and created_at < now() - interval '30 days';
    -- Taken inside the call's transaction: a second call with the key waits here
    -- for the first one to commit, then finds the key taken.
    insert into public.orlu_capture_receipts (user_id, capture_id)
    values (v_uid, p_capture_id)
    on conflict (user_id, capture_id) do nothing;
    if not found then
      select r.counted into v_count
        from public.orlu_capture_receipts r
       where r.user_id = v_uid and r.capture_id = p_capture_id;
      return v_count;
    end if;
  end if;

  with items as (
    select w ->> 'term' as term,
           w ->> 'lang' as lang,
           nullif(w ->> 'context', '') as context,
           nullif(btrim(coalesce(w ->> 'context_translation', '')), '') as context_translation,
           ord
      from jsonb_array_elements(p_words) with ordinality as e(w, ord)
     where jsonb_typeof(w) = 'object'
  ),
  spelled as (
    select coalesce(
             (select c.term
                from public.orlu_cards c
               where split_part(i.lang, '-', 1) = 'en'
                 and c.user_id = v_uid and c.lang = i.lang and lower(c.term) = lower(i.term)
               order by c.created_at, c.id
               limit 1),
             i.term) as term,
           i.lang, i.context, i.context_translation, i.ord
      from items i
     where btrim(coalesce(i.term, '')) <> '' and btrim(coalesce(i.lang, '')) <> ''
  ),
  -- a word listed twice in one call is one encounter
  distinct_items as (
    select distinct on (lang, term) term, lang, context, context_translation
      from spelled
     order by lang, term, ord
  ),
  touched as (
    insert into public.orlu_cards as c (user_id, term, lang, context, context_translation)
    select v_uid, term, lang, context, coalesce(context_translation, '') from distinct_items
    on conflict (user_id, lang, term) do update
       set seen_count = c.seen_count + 1,
           updated_at = now(),
           context = case when excluded.context is null then c.context
                          when excluded.context_translation = '' and c.context is not null then c.context
                          else excluded.context end,
           context_translation = case when excluded.context is null then c.context_translation
                                      when excluded.context_translation = '' and c.context is not null then c.context_translation
                                      else excluded.context_translation end
    returning 1
  )
  select count(*) into v_count from touched;

  if p_capture_id is not null then
    update public.orlu_capture_receipts
       set counted = v_count
     where user_id = v_uid and capture_id = p_capture_id;
  end if;
  return v_count;
end
$$;

revoke all on function public.orlu_capture_words(jsonb, uuid) from public, anon;
grant execute on function public.orlu_capture_words(jsonb, uuid) to authenticated;
