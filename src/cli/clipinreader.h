#pragma once

#include <QString>

#include <cstdio>
#include <optional>

// Reads a PIN: from the terminal without echo, or as one line of standard
// input when the caller asked for that (scripts). The PIN is never printed.
class CliPinReader {
public:
    explicit CliPinReader(bool fromStdin) : m_fromStdin(fromStdin) { }

    // None when no PIN could be read (end of input, no terminal).
    std::optional<QString> read(const QString &prompt) const;

private:
    static std::optional<QString> readLine(FILE *in);
    bool m_fromStdin;
};
