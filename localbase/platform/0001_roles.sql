-- What a hosted project already has before any project migration runs: the API
-- roles, the extensions schema with pgcrypto, the auth schema with auth.uid()
-- and the storage schema. These files exist only so that the project's own
-- migrations (../migrations) find the same ground here as on the hosted service.

create role anon nologin noinherit;
create role authenticated nologin noinherit;
create role service_role nologin noinherit bypassrls;
-- The role every API connection logs in as; it may only become one of the three.
create role authenticator login noinherit;
grant anon, authenticated, service_role to authenticator;

create schema extensions;
grant usage on schema extensions to anon, authenticated, service_role;
create extension pgcrypto with schema extensions;

grant usage on schema public to anon, authenticated, service_role;
alter default privileges in schema public grant all on tables to anon, authenticated, service_role;
alter default privileges in schema public grant all on functions to anon, authenticated, service_role;
alter default privileges in schema public grant all on sequences to anon, authenticated, service_role;
revoke create on schema public from public;
