-- The public bucket of card files. Anyone may fetch an object by its public
-- URL; listing, writing and removing are limited by row-level security to the
-- caller's own folder, uploads/<user id>/...

insert into storage.buckets (id, name, public)
values ('user-files', 'user-files', true)
on conflict (id) do nothing;

create policy user_files_own_read on storage.objects for select to authenticated
    using (bucket_id = 'user-files'
           and (storage.foldername(name))[1] = 'uploads'
           and (storage.foldername(name))[2] = auth.uid()::text);

create policy user_files_own_insert on storage.objects for insert to authenticated
    with check (bucket_id = 'user-files'
                and (storage.foldername(name))[1] = 'uploads'
                and (storage.foldername(name))[2] = auth.uid()::text);

create policy user_files_own_update on storage.objects for update to authenticated
    using (bucket_id = 'user-files'
           and (storage.foldername(name))[1] = 'uploads'
           and (storage.foldername(name))[2] = auth.uid()::text)
    with check (bucket_id = 'user-files'
                and (storage.foldername(name))[1] = 'uploads'
                and (storage.foldername(name))[2] = auth.uid()::text);

create policy user_files_own_delete on storage.objects for delete to authenticated
    using (bucket_id = 'user-files'
           and (storage.foldername(name))[1] = 'uploads'
           and (storage.foldername(name))[2] = auth.uid()::text);
