/*
 * Creates the bookkeeping schema, then runs each embedded migration not yet recorded in
 * localbase.schema_migrations, in list order, and returns how many ran. Each migration runs in its
 * own transaction together with the row that records it.
 */
#include "migrator.h"

#include "pg.h"

#include <iostream>

namespace lb {

int applyMigrations(PgConnection &admin)
{
    admin.execScript("create schema if not exists localbase;"
                     "create table if not exists localbase.schema_migrations ("
                     "  name text primary key, applied_at timestamptz not null default now());"
                     "create table if not exists localbase.settings (key text primary key, value text not null);");
    int applied = 0;
    for (const auto &m : embeddedMigrations()) {
        Transaction tx(admin);
        // One migration at a time even if two programs start on the same data.
        tx.exec("lock table localbase.schema_migrations in exclusive mode");
        if (tx.exec("select 1 from localbase.schema_migrations where name = $1", {std::string(m.name)}).rows() > 0)
            continue;
        try {
            // Runs on the same connection inside the transaction begun above, so its changes and
            // the row inserted below commit together; a throw leaves tx to roll both back.
            admin.execScript(m.sql);
        } catch (const PgError &e) {
            throw std::runtime_error(std::string("migration ") + m.name + " failed: " + e.what());
        }
        tx.exec("insert into localbase.schema_migrations (name) values ($1)", {std::string(m.name)});
        tx.commit();
        ++applied;
    }
    return applied;
}

}  // namespace lb
