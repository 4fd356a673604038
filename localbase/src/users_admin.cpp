/*
 * Account administration for the command line: input checks, then SQL through the admin
 * connection. createUser and resetPin check their input before they open a transaction. They
 * commit only after their last statement, so an error thrown partway commits nothing.
 * ensureDemoUser reuses createUser and records in localbase.settings that the demo step has run.
 */
#include "users_admin.h"

#include "crypto.h"
#include "pg.h"

#include <regex>

namespace lb {

bool validPin(const std::string &pin)
{
    return pin.size() == 4 && std::all_of(pin.begin(), pin.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string generatePin()
{
    // Rejection sampling keeps the four digits uniform.
    for (;;) {
        std::string b = randomBytes(2);
        // The two random bytes form a value from 0 to 65535.
        unsigned v = (static_cast<unsigned char>(b[0]) << 8) | static_cast<unsigned char>(b[1]);
        // Only values below 60000 are kept, because 60000 is a multiple of 10000. Each PIN then
        // comes from exactly six accepted values, and 60000–65535 would otherwise favour PINs
        // 0000–5535.
        if (v < 60000) {
            std::string pin = std::to_string(v % 10000);
            // Pads to four digits; for example v = 7 gives "7" and then "0007", and v = 12345
            // gives "2345".
            return std::string(4 - pin.size(), '0') + pin;
        }
    }
}

std::string createUser(PgConnection &admin, const std::string &username, const std::string &email,
                       const std::string &tier, const std::string &pin)
{
    static const std::regex usernamePattern("^[A-Za-z0-9_.-]{1,64}$");
    static const std::regex emailPattern(R"(^[^@\s]+@[^@\s]+$)");
    if (!std::regex_match(username, usernamePattern))
        throw UserInputError("a username is 1 to 64 letters, digits, '.', '_' or '-'");
    // The pattern only requires one "@" with no blanks on either side; 254 characters is the upper
    // bound on length.
    if (!std::regex_match(email, emailPattern) || email.size() > 254)
        throw UserInputError("the e-mail address is not valid");
    if (!validPin(pin))
        throw UserInputError("the PIN must be exactly 4 digits");

    Transaction tx(admin);
    if (tx.exec("select 1 from public.tier_policies where tier = $1", {tier}).rows() == 0)
        throw UserInputError("unknown tier '" + tier + "'");
    // Names and e-mail addresses are compared case-insensitively, so "Demo" clashes with an
    // existing "demo".
    if (tx.exec("select 1 from public.users where lower(username) = lower($1)", {username}).rows() > 0)
        throw UserInputError("the username '" + username + "' is already taken");
    if (tx.exec("select 1 from auth.users where lower(email) = lower($1)", {email}).rows() > 0)
        throw UserInputError("the e-mail address is already in use");
    // The auth row is inserted first because its generated id becomes the public.users id and the
    // key for the PIN.
    std::string id = tx.exec("insert into auth.users (email) values ($1) returning id", {email}).get(0, 0);
    tx.exec("insert into public.users (id, email, username, tier) values ($1, $2, $3, $4)",
            {id, email, username, tier});
    tx.exec("select private.set_pin($1, $2)", {id, pin});
    tx.commit();
    return id;
}

void resetPin(PgConnection &admin, const std::string &username, const std::string &pin)
{
    if (!validPin(pin))
        throw UserInputError("the PIN must be exactly 4 digits");
    Transaction tx(admin);
    PgResult user = tx.exec("select id from public.users where lower(username) = lower($1)", {username});
    if (user.rows() == 0)
        throw UserInputError("no account is named '" + username + "'");
    // The id found above is passed to private.set_pin within the same transaction.
    tx.exec("select private.set_pin($1, $2)", {user.get(0, 0), pin});
    tx.commit();
}

std::string listUsers(PgConnection &admin)
{
    PgResult r = admin.exec("select username, tier, email, to_char(created_at at time zone 'UTC', "
                            "'YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"') from public.users order by created_at, username");
    std::string out;
    for (int row = 0; row < r.rows(); ++row)
        out += r.get(row, 0) + '\t' + r.get(row, 1) + '\t' + r.get(row, 2) + '\t' + r.get(row, 3) + '\n';
    return out;
}

std::string ensureDemoUser(PgConnection &admin, const std::string &givenPin)
{
    // The settings marker, not the account, decides whether this runs. Once the marker is written,
    // a deleted or renamed demo account is never made again.
    if (admin.exec("select 1 from localbase.settings where key = 'demo_user'").rows() > 0)
        return "";
    std::string generated;
    // An existing "demo" account is left as it is and only the marker is written, so no PIN is
    // returned.
    if (admin.exec("select 1 from public.users where lower(username) = 'demo'").rows() == 0) {
        std::string pin = givenPin;
        if (pin.empty())
            pin = generated = generatePin();
        createUser(admin, "demo", "demo@localbase.invalid", "free", pin);
    }
    // on conflict do nothing lets a second run that reaches this point finish without error.
    admin.exec("insert into localbase.settings (key, value) values ('demo_user', 'made') on conflict do nothing");
    return generated;
}

}  // namespace lb
