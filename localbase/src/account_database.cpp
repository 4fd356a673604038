/*
 * Uses a cluster that already answers as it is; otherwise refuses a directory without one unless
 * creation is allowed, then prepares, starts and migrates the cluster.
 */
#include "account_database.h"

#include "migrator.h"
#include "pg.h"
#include "users_admin.h"

namespace lb {

AccountDatabase::AccountDatabase(const std::string &dataDir, bool mayCreate) : layout_(dataDir), cluster_(layout_)
{
    if (cluster_.answering())
        return;
    if (!mayCreate && !cluster_.exists())
        throw UserInputError("there is no localbase data in " + layout_.root);
    cluster_.prepare();
    cluster_.start();
    PgConnection admin(conninfo());
    applyMigrations(admin);
}

std::string AccountDatabase::conninfo() const
{
    return cluster_.conninfo("localbase");
}

}  // namespace lb
