-- PIN credentials: bcrypt hashes with wrong-entry counters and locks, kept in
-- a schema that API roles cannot reach. Three wrong entries in a row lock PIN
-- entry for thirty minutes; a correct entry clears the count.

create schema if not exists private;
revoke all on schema private from public;
create extension if not exists pgcrypto with schema extensions;

create table private.pin_credentials (
    user_id uuid primary key references public.users (id) on delete cascade,
    pin_hash text not null,
    failed_attempts integer not null default 0,
    locked_until timestamptz,
    updated_at timestamptz not null default now()
);

-- Checks a PIN and updates the counters. Answers one of:
--   {"ok": true}
--   {"ok": false, "code": "invalid_pin", "remaining_attempts": n}
--   {"ok": false, "code": "max_attempts", "max_attempts": 3, "lockout_minutes": 30}  (this entry locked)
--   {"ok": false, "code": "pin_locked", "remaining_minutes": m}
--   {"ok": false, "code": "pin_not_set"}
create function private.check_pin(p_user_id uuid, p_pin text) returns jsonb
language plpgsql security definer set search_path = '' as $$
declare
    max_attempts constant integer := 3;
    lockout constant interval := interval '30 minutes';
    cred private.pin_credentials;
begin
    select * into cred from private.pin_credentials where user_id = p_user_id for update;
    if not found then
        return jsonb_build_object('ok', false, 'code', 'pin_not_set');
    end if;

    if cred.locked_until is not null and cred.locked_until > now() then
        return jsonb_build_object('ok', false, 'code', 'pin_locked', 'remaining_minutes',
            greatest(1, ceil(extract(epoch from cred.locked_until - now()) / 60))::integer);
    end if;
    if cred.locked_until is not null then
        cred.failed_attempts := 0; -- the lock ran out: a fresh series of attempts
    end if;

    if p_pin is not null and cred.pin_hash = extensions.crypt(p_pin, cred.pin_hash) then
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

-- Stores a new PIN for a user (used when accounts are made).
create function private.set_pin(p_user_id uuid, p_pin text) returns void
language plpgsql security definer set search_path = '' as $$
begin
    if p_pin is null or p_pin !~ '^[0-9]{4}$' then
        raise exception 'a PIN is four digits' using errcode = '22023';
    end if;
    insert into private.pin_credentials (user_id, pin_hash)
    values (p_user_id, extensions.crypt(p_pin, extensions.gen_salt('bf', 10)))
    on conflict (user_id) do update
       set pin_hash = excluded.pin_hash, failed_attempts = 0, locked_until = null, updated_at = now();
end
$$;
revoke all on function private.set_pin(uuid, text) from public;

-- Re-checks the PIN of the signed-in caller.
create function public.verify_user_pin(p_pin text) returns json
language plpgsql security definer set search_path = '' as $$
declare
    uid uuid := auth.uid();
    outcome jsonb;
begin
    if uid is null then
        raise exception 'not signed in' using errcode = '42501';
    end if;
    outcome := private.check_pin(uid, p_pin);
    return case coalesce(outcome ->> 'code', 'ok')
        when 'ok' then json_build_object('success', true)
        when 'invalid_pin' then json_build_object('success', false, 'code', 'invalid_pin',
            'remaining_attempts', (outcome ->> 'remaining_attempts')::integer)
        when 'max_attempts' then json_build_object('success', false, 'code', 'pin_locked',
            'remaining_minutes', (outcome ->> 'lockout_minutes')::integer)
        when 'pin_locked' then json_build_object('success', false, 'code', 'pin_locked',
            'remaining_minutes', (outcome ->> 'remaining_minutes')::integer)
        else json_build_object('success', false, 'code', outcome ->> 'code')
    end;
end
$$;
revoke all on function public.verify_user_pin(text) from public, anon;
grant execute on function public.verify_user_pin(text) to authenticated;

-- The sign-in check behind the pin-login function, callable only with the
-- service role. Answers the function's response body without its token hash.
create function public.pin_login_attempt(p_username text, p_pin text) returns json
language plpgsql security definer set search_path = '' as $$
declare
    u public.users;
    outcome jsonb;
begin
    select * into u from public.users where lower(username) = lower(p_username);
    if not found then
        return json_build_object('success', false, 'code', 'user_not_found');
    end if;
    outcome := private.check_pin(u.id, p_pin);
    return case coalesce(outcome ->> 'code', 'ok')
        when 'ok' then json_build_object('success', true, 'user', to_json(u))
        when 'invalid_pin' then json_build_object('success', false, 'code', 'invalid_pin',
            'remainingAttempts', (outcome ->> 'remaining_attempts')::integer)
        when 'max_attempts' then json_build_object('success', false, 'code', 'max_attempts',
            'maxAttempts', (outcome ->> 'max_attempts')::integer,
            'lockoutMinutes', (outcome ->> 'lockout_minutes')::integer)
        when 'pin_locked' then json_build_object('success', false, 'code', 'pin_locked',
            'remainingMinutes', (outcome ->> 'remaining_minutes')::integer)
        else json_build_object('success', false, 'code', outcome ->> 'code')
    end;
end
$$;
revoke all on function public.pin_login_attempt(text, text) from public, anon, authenticated;
grant execute on function public.pin_login_attempt(text, text) to service_role;
