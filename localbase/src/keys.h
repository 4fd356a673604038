#pragma once
// The JWT secret of one data directory and the anon key derived from it.
#include <string>

namespace lb {

// Reads the secret, creating it (mode 0600) when the data directory has none.
std::string loadOrCreateSecret(const std::string &path);

// The anon key: a long-lived JWT with role "anon", the same on every start.
std::string makeAnonKey(const std::string &secret);

// Writes a file atomically (temporary file and rename) with the given mode.
void writeFileAtomically(const std::string &path, const std::string &content, unsigned mode);

}  // namespace lb
