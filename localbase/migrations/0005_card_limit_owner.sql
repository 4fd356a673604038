-- The active-card limit runs with the definer's rights and before row-level
-- security looks at the row, so on someone else's board it would answer with
-- that owner's limit. It now first refuses, exactly as row-level security
-- does, a card on a board that is not the caller's; only API callers are
-- held to this (the service and maintenance run without a role of theirs).
create or replace function private.enforce_active_card_limit() returns trigger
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
    if current_setting('role') in ('anon', 'authenticated') and owner is distinct from auth.uid() then
        raise exception 'new row violates row-level security policy for table "cards"'
            using errcode = '42501';
    end if;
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
