#pragma once
// Accounts made from the command line and the demo account of a new data directory.
#include <stdexcept>
#include <string>

namespace lb {

class PgConnection;

struct UserInputError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Creates the auth account, the users row and the PIN credential in one
// transaction; returns the new user's id. Throws UserInputError for bad input.
std::string createUser(PgConnection &admin, const std::string &username, const std::string &email,
                       const std::string &tier, const std::string &pin);

// Gives the account a new PIN and lifts a PIN lock; throws UserInputError when
// there is no such account or the PIN is not 4 digits.
void resetPin(PgConnection &admin, const std::string &username, const std::string &pin);

// One line per account, oldest first: name, tier, e-mail, created (UTC), tab-separated.
std::string listUsers(PgConnection &admin);

bool validPin(const std::string &pin);
std::string generatePin();

// Makes the "demo" account once per data directory. Returns the generated PIN
// when none was given and the account was made now, else an empty string.
std::string ensureDemoUser(PgConnection &admin, const std::string &givenPin);

}  // namespace lb
