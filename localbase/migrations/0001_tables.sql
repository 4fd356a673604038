-- Plans, users, boards and cards.

create table public.tier_policies (
    id uuid primary key default gen_random_uuid(),
    tier text not null unique,
    max_active_nodes integer not null check (max_active_nodes >= 0),
    available_durations integer[] not null,
    max_file_size_mb integer check (max_file_size_mb > 0),
    allowed_file_types text[],
    reactivation_window_days integer not null check (reactivation_window_days >= 0),
    created_at timestamptz not null default now(),
    updated_at timestamptz not null default now()
);

insert into public.tier_policies
    (tier, max_active_nodes, available_durations, max_file_size_mb, allowed_file_types, reactivation_window_days)
values
    ('free', 3, '{3,24}', 50, '{*}', 3),
    ('pro', 50, '{3,24,72,168}', 500, '{*}', 30);

create table public.users (
    id uuid primary key references auth.users (id) on delete cascade,
    email text not null check (position('@' in email) > 1),
    username text not null check (username ~ '^[A-Za-z0-9_.-]{1,64}$'),
    tier text not null default 'free' references public.tier_policies (tier) on update cascade,
    tier_expired_at timestamptz,
    tier_downgrade_grace_until timestamptz,
    created_at timestamptz not null default now(),
    updated_at timestamptz not null default now()
);
create unique index users_username_key on public.users (lower(username));

create table public.boards (
    id uuid primary key default gen_random_uuid(),
    user_id uuid not null default auth.uid() references public.users (id) on delete cascade,
    title text,
    viewport jsonb not null default '{"x": 0, "y": 0, "zoom": 1}',
    created_at timestamptz not null default now(),
    updated_at timestamptz not null default now()
);
create index boards_user_id_idx on public.boards (user_id, created_at desc);

create table public.cards (
    id uuid primary key default gen_random_uuid(),
    board_id uuid not null references public.boards (id) on delete cascade,
    type text not null check (type in ('file', 'text')),
    title text not null,
    content jsonb,
    position jsonb not null default '{"x": 0, "y": 0}',
    size jsonb not null default '{"width": 260, "height": 100}',
    file_url text,
    thumbnail_url text,
    file_size bigint check (file_size >= 0),
    file_type text,
    expires_at timestamptz not null,
    is_active boolean not null default true,
    archived_at timestamptz,
    permanent_delete_at timestamptz,
    reactivation_count integer not null default 0 check (reactivation_count >= 0),
    last_reactivated_at timestamptz,
    auto_expired_due_to_downgrade boolean not null default false,
    created_at timestamptz not null default now(),
    updated_at timestamptz not null default now()
);
create index cards_board_id_idx on public.cards (board_id, created_at);
