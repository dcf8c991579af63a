-- Both procedures run with the caller's rights, so row-level security keeps
-- every write inside the caller's own rows.

-- Records the words met in one translated line: a new card for a word not
-- seen before (seen_count 1, an empty FSRS card), one more `seen_count` for a
-- word that already has a card. The most recent line the word was met in
-- becomes its context. Returns the number of cards created or counted.
create or replace function public.orlu_capture_words(p_words jsonb)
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

  with items as (
    select w ->> 'term' as term,
           w ->> 'lang' as lang,
           nullif(w ->> 'context', '') as context,
           w ->> 'context_translation' as context_translation,
           ord
      from jsonb_array_elements(p_words) with ordinality as e(w, ord)
     where jsonb_typeof(w) = 'object'
  ),
  -- a word listed twice in one call is one encounter
  distinct_items as (
    select distinct on (lang, term) term, lang, context, context_translation
      from items
     where btrim(coalesce(term, '')) <> '' and btrim(coalesce(lang, '')) <> ''
     order by lang, term, ord
  ),
  touched as (
    insert into public.orlu_cards as c (user_id, term, lang, context, context_translation)
    select v_uid, term, lang, context, context_translation from distinct_items
    on conflict (user_id, lang, term) do update
       set seen_count = c.seen_count + 1,
           updated_at = now(),
           context = coalesce(excluded.context, c.context),
           context_translation = case when excluded.context is null then c.context_translation
                                      else excluded.context_translation end
    returning 1
  )
  select count(*) into v_count from touched;
  return v_count;
end
$$;

-- One beat of the activity heartbeat: continues the given session while it is
-- fresh, else starts a new one. Returns the session's id.
create or replace function public.orlu_heartbeat(p_session_id uuid default null)
returns uuid
language plpgsql
security invoker
set search_path = ''
as $$
declare
  v_uid uuid := auth.uid();
  v_id  uuid;
begin
  if v_uid is null then
    raise exception 'not signed in' using errcode = '42501';
  end if;
  if p_session_id is not null then
    update public.orlu_activity_sessions
       set last_seen_at = now(), beats = beats + 1
     where id = p_session_id
       and user_id = v_uid
       and last_seen_at > now() - interval '5 minutes'
    returning id into v_id;
  end if;
  if v_id is null then
    insert into public.orlu_activity_sessions (user_id) values (v_uid) returning id into v_id;
  end if;
  return v_id;
end
$$;

revoke all on function public.orlu_capture_words(jsonb) from public, anon;
grant execute on function public.orlu_capture_words(jsonb) to authenticated;
revoke all on function public.orlu_heartbeat(uuid) from public, anon;
grant execute on function public.orlu_heartbeat(uuid) to authenticated;
