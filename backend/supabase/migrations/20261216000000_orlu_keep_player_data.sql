-- One glossary entry per source term and title: an import that runs twice, or one
-- that runs before the page has read the glossary, must not store a term again.
-- Earlier copies are folded into the oldest row first.
delete from public.orlu_glossary_terms g
 using public.orlu_glossary_terms older
 where older.user_id = g.user_id
   and older.title_key = g.title_key
   and older.source_term = g.source_term
   and (older.created_at, older.id) < (g.created_at, g.id);

alter table public.orlu_glossary_terms
  add constraint orlu_glossary_terms_user_title_source unique (user_id, title_key, source_term);

-- Word capture. A line whose words were all known comes without a translation: it
-- counts the encounter but leaves the line and translation the card already has. An
-- English word meets the card added by hand in another case ("Dragon") rather than
-- starting a second one.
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
  return v_count;
end
$$;

revoke all on function public.orlu_capture_words(jsonb) from public, anon;
grant execute on function public.orlu_capture_words(jsonb) to authenticated;
