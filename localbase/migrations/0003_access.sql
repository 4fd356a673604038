-- Who may touch what. Every table is guarded by row-level security keyed on
-- the caller named by the request's JWT (auth.uid()): a user reaches only
-- their own users row, boards and cards. Grants are spelled out because the
-- hosted project's default privileges would otherwise give API roles everything.

revoke all on public.tier_policies, public.users, public.boards, public.cards from anon, authenticated;

alter table public.tier_policies enable row level security;
alter table public.users enable row level security;
alter table public.boards enable row level security;
alter table public.cards enable row level security;

grant select on public.tier_policies to anon, authenticated;
create policy tier_policies_read on public.tier_policies for select to anon, authenticated using (true);

-- Plans and accounts are the service's business: a user may read their row
-- and change nothing that grants them more.
grant select on public.users to authenticated;
grant update (username, updated_at) on public.users to authenticated;
create policy users_own_read on public.users for select to authenticated using (id = auth.uid());
create policy users_own_update on public.users for update to authenticated
    using (id = auth.uid()) with check (id = auth.uid());

grant select, insert, update, delete on public.boards to authenticated;
create policy boards_own on public.boards for all to authenticated
    using (user_id = auth.uid()) with check (user_id = auth.uid());

grant select, insert, update, delete on public.cards to authenticated;
create policy cards_own on public.cards for all to authenticated
    using (board_id in (select id from public.boards where user_id = auth.uid()))
    with check (board_id in (select id from public.boards where user_id = auth.uid()));

-- The plan's active-card limit holds on the server too, whatever a client checks.
create function private.enforce_active_card_limit() returns trigger
language plpgsql security definer set search_path = '' as $$
declare
    owner uuid;
    allowed integer;
    active integer;
begin
    if not new.is_active or new.expires_at <= now()
       or (tg_op = 'UPDATE' and old.is_active and old.expires_at > now()) then
        return new;
    end if;
    select b.user_id into owner from public.boards b where b.id = new.board_id;
    select t.max_active_nodes into allowed
      from public.users u join public.tier_policies t on t.tier = u.tier
     where u.id = owner;
    if allowed is null then
        return new;
    end if;
    perform 1 from public.users where id = owner for update; -- one insert per user at a time
    select count(*) into active
      from public.cards c join public.boards b on b.id = c.board_id
     where b.user_id = owner and c.is_active and c.expires_at > now() and c.id <> new.id;
    if active >= allowed then
        raise exception 'active card limit reached'
            using errcode = 'P0001', detail = format('The plan allows %s active cards.', allowed);
    end if;
    return new;
end
$$;
create trigger cards_active_limit before insert or update of is_active, expires_at on public.cards
    for each row execute function private.enforce_active_card_limit();

create function private.touch_updated_at() returns trigger
language plpgsql set search_path = '' as $$
begin
    if new.updated_at is not distinct from old.updated_at then
        new.updated_at := now();
    end if;
    return new;
end
$$;
create trigger users_touch before update on public.users for each row execute function private.touch_updated_at();
create trigger boards_touch before update on public.boards for each row execute function private.touch_updated_at();
create trigger cards_touch before update on public.cards for each row execute function private.touch_updated_at();
