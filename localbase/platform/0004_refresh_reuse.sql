-- When a refresh token was spent: a second use shortly after is a concurrent
-- refresh of the same client, a later one a copied token.
alter table auth.refresh_tokens add column revoked_at timestamptz;
update auth.refresh_tokens set revoked_at = created_at where revoked;
