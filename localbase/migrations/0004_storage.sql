-- The public bucket of card files. Anyone may fetch an object by its public
-- URL; listing, writing and removing are limited by row-level security to the
-- caller's own folder, uploads/<user id>/...

insert into storage.buckets (id, name, public)
values ('user-files', 'user-files', true)
on conflict (id) do nothing;

-- True when an object of the bucket lies in the caller's own folder.
create function public.is_own_upload(p_bucket text, p_name text) returns boolean
language sql stable set search_path = '' as $$
    select p_bucket = 'user-files'
       and (storage.foldername(p_name))[1] = 'uploads'
       and (storage.foldername(p_name))[2] = auth.uid()::text
$$;
revoke all on function public.is_own_upload(text, text) from public, anon;
grant execute on function public.is_own_upload(text, text) to authenticated;

create policy user_files_own_read on storage.objects for select to authenticated
    using (public.is_own_upload(bucket_id, name));
create policy user_files_own_insert on storage.objects for insert to authenticated
    with check (public.is_own_upload(bucket_id, name));
create policy user_files_own_update on storage.objects for update to authenticated
    using (public.is_own_upload(bucket_id, name)) with check (public.is_own_upload(bucket_id, name));
create policy user_files_own_delete on storage.objects for delete to authenticated
    using (public.is_own_upload(bucket_id, name));
