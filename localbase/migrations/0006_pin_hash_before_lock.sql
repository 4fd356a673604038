-- PIN checks hash before they lock. bcrypt takes tens of milliseconds: with
-- the credentials row locked across it, concurrent sign-ins of one account
-- queued behind each other's hashing, each holding a database connection.
-- Now the entry is hashed against the stored hash first, and the row is
-- locked only to compare and to count, so the count stays exact: every
-- attempt that is not refused by a lock is counted once, in turn.
create or replace function private.check_pin(p_user_id uuid, p_pin text) returns jsonb
language plpgsql security definer set search_path = '' as $$
declare
    max_attempts constant integer := 3;
    lockout constant interval := interval '30 minutes';
    cred private.pin_credentials;
    hashed_against text;
    entry_hash text;
begin
    select * into cred from private.pin_credentials where user_id = p_user_id;
    if not found then
        return jsonb_build_object('ok', false, 'code', 'pin_not_set');
    end if;
    if cred.locked_until is not null and cred.locked_until > now() then
        -- Locked: nothing to hash and nothing counted.
        return jsonb_build_object('ok', false, 'code', 'pin_locked', 'remaining_minutes',
            greatest(1, ceil(extract(epoch from cred.locked_until - now()) / 60))::integer);
    end if;
    loop
        hashed_against := cred.pin_hash;
        entry_hash := case when p_pin is null then null else extensions.crypt(p_pin, hashed_against) end;
        select * into cred from private.pin_credentials where user_id = p_user_id for update;
        if not found then
            return jsonb_build_object('ok', false, 'code', 'pin_not_set');
        end if;
        -- A new PIN set meanwhile (rare): hash again against it.
        exit when cred.pin_hash = hashed_against;
    end loop;

    if cred.locked_until is not null and cred.locked_until > now() then
        return jsonb_build_object('ok', false, 'code', 'pin_locked', 'remaining_minutes',
            greatest(1, ceil(extract(epoch from cred.locked_until - now()) / 60))::integer);
    end if;
    if cred.locked_until is not null then
        cred.failed_attempts := 0; -- the lock ran out: a fresh series of attempts
    end if;

    if entry_hash is not null and cred.pin_hash = entry_hash then
        update private.pin_credentials
           set failed_attempts = 0, locked_until = null, updated_at = now()
         where user_id = p_user_id;
        return jsonb_build_object('ok', true);
    end if;

    cred.failed_attempts := cred.failed_attempts + 1;
    if cred.failed_attempts >= max_attempts then
        update private.pin_credentials
           set failed_attempts = cred.failed_attempts, locked_until = now() + lockout, updated_at = now()
         where user_id = p_user_id;
        return jsonb_build_object('ok', false, 'code', 'max_attempts', 'max_attempts', max_attempts,
            'lockout_minutes', (extract(epoch from lockout) / 60)::integer);
    end if;
    update private.pin_credentials
       set failed_attempts = cred.failed_attempts, locked_until = null, updated_at = now()
     where user_id = p_user_id;
    return jsonb_build_object('ok', false, 'code', 'invalid_pin',
        'remaining_attempts', max_attempts - cred.failed_attempts);
end
$$;
revoke all on function private.check_pin(uuid, text) from public;
