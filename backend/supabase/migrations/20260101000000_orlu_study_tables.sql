-- Per-user study data. Every table carries the owner's auth user id and is
-- reachable only by that user: row-level security on every table, no access
-- at all for the anonymous role.

create table public.orlu_glossary_terms (
  id          uuid primary key default gen_random_uuid(),
  user_id     uuid not null default auth.uid() references auth.users (id) on delete cascade,
  title_key   text not null check (btrim(title_key) <> ''),
  source_term text not null check (btrim(source_term) <> ''),
  target_term text not null check (btrim(target_term) <> ''),
  note        text,
  category    text,
  created_at  timestamptz not null default now()
);
create index orlu_glossary_terms_user_created on public.orlu_glossary_terms (user_id, created_at);
create index orlu_glossary_terms_user_title on public.orlu_glossary_terms (user_id, title_key);

-- A new card starts as an empty FSRS card: due now, nothing learnt yet.
create table public.orlu_cards (
  id                  uuid primary key default gen_random_uuid(),
  user_id             uuid not null default auth.uid() references auth.users (id) on delete cascade,
  term                text not null check (btrim(term) <> ''),
  lang                text not null check (btrim(lang) <> ''),
  meaning             text,
  meaning_lang        text default 'th',
  reading             text,
  context             text,
  context_translation text,
  seen_count          integer not null default 1 check (seen_count >= 0),
  marked_known        boolean not null default false,
  suspended           boolean not null default false,
  enriched_at         timestamptz,
  due                 timestamptz not null default now(),
  stability           double precision not null default 0,
  difficulty          double precision not null default 0,
  elapsed_days        integer not null default 0,
  scheduled_days      integer not null default 0,
  learning_steps      integer not null default 0,
  reps                integer not null default 0,
  lapses              integer not null default 0,
  state               smallint not null default 0 check (state between 0 and 3),
  last_review         timestamptz,
  created_at          timestamptz not null default now(),
  updated_at          timestamptz not null default now(),
  -- the capture procedure counts a word met again instead of adding a second card
  constraint orlu_cards_user_lang_term unique (user_id, lang, term)
);
create index orlu_cards_user_updated on public.orlu_cards (user_id, updated_at desc);

create table public.orlu_learner_settings (
  user_id         uuid not null default auth.uid() references auth.users (id) on delete cascade,
  lang            text not null check (btrim(lang) <> ''),
  level           text,
  capture_enabled boolean default true,
  created_at      timestamptz not null default now(),
  updated_at      timestamptz not null default now(),
  constraint orlu_learner_settings_pkey primary key (user_id, lang)
);

create table public.orlu_sentences (
  id                uuid primary key default gen_random_uuid(),
  user_id           uuid not null default auth.uid() references auth.users (id) on delete cascade,
  source_lang       text not null check (btrim(source_lang) <> ''),
  target_lang       text not null check (btrim(target_lang) <> ''),
  source_text       text not null check (source_text <> ''),
  translation       text not null,
  tokens            text[] not null,
  target_word       text not null,
  text_hash         text not null check (text_hash ~ '^[0-9a-f]{64}$'),
  game_context      text,
  times_practiced   integer not null default 0 check (times_practiced >= 0),
  last_practiced_at timestamptz,
  created_at        timestamptz not null default now(),
  constraint orlu_sentences_user_langs_hash unique (user_id, source_lang, target_lang, text_hash)
);
create index orlu_sentences_user_practiced on public.orlu_sentences (user_id, last_practiced_at nulls first);

create table public.orlu_onboarding (
  user_id      uuid primary key default auth.uid() references auth.users (id) on delete cascade,
  learn_reason text,
  daily_goal   text check (daily_goal in ('chill', 'normal', 'serious')),
  onboarded_at timestamptz,
  created_at   timestamptz not null default now()
);

-- Activity sessions of the heartbeat: one row per stretch of continuous use.
create table public.orlu_activity_sessions (
  id           uuid primary key default gen_random_uuid(),
  user_id      uuid not null default auth.uid() references auth.users (id) on delete cascade,
  started_at   timestamptz not null default now(),
  last_seen_at timestamptz not null default now(),
  beats        integer not null default 1
);
create index orlu_activity_sessions_user on public.orlu_activity_sessions (user_id, last_seen_at desc);

-- Owner-only access. `(select auth.uid())` is evaluated once per statement
-- instead of once per row.
do $$
declare
  t text;
begin
  foreach t in array array['orlu_glossary_terms', 'orlu_cards', 'orlu_learner_settings',
                           'orlu_sentences', 'orlu_onboarding', 'orlu_activity_sessions']
  loop
    execute format('alter table public.%I enable row level security', t);
    execute format('revoke all on table public.%I from public, anon', t);
    execute format('grant select, insert, update, delete on table public.%I to authenticated', t);
    execute format('create policy %I on public.%I for select to authenticated using ((select auth.uid()) = user_id)',
                   t || '_owner_select', t);
    execute format('create policy %I on public.%I for insert to authenticated with check ((select auth.uid()) = user_id)',
                   t || '_owner_insert', t);
    execute format('create policy %I on public.%I for update to authenticated using ((select auth.uid()) = user_id) with check ((select auth.uid()) = user_id)',
                   t || '_owner_update', t);
    execute format('create policy %I on public.%I for delete to authenticated using ((select auth.uid()) = user_id)',
                   t || '_owner_delete', t);
  end loop;
end
$$;
