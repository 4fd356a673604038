/*
 * Reads a PIN either as one line of standard input or from the controlling terminal with echo off,
 * and restores the terminal's settings afterwards.
 */
#include "clipinreader.h"

#include <termios.h>

std::optional<QString> CliPinReader::readLine(FILE *in)
{
    QByteArray line;
    // Reads up to the newline, which is dropped; a trailing carriage return goes too, so
    // "1234\r\n" gives "1234".
    for (int c = std::fgetc(in); c != EOF && c != '\n'; c = std::fgetc(in))
        line.append(char(c));
    // Only end of input with nothing read gives none; an empty line gives an empty PIN.
    if (line.isEmpty() && std::feof(in))
        return std::nullopt;
    if (line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

std::optional<QString> CliPinReader::read(const QString &prompt) const
{
    if (m_fromStdin)
        return readLine(stdin);

    FILE *tty = std::fopen("/dev/tty", "r+");
    if (!tty)
        return std::nullopt;
    std::fputs(prompt.toUtf8().constData(), tty);
    std::fflush(tty);

    termios saved {};
    const int fd = fileno(tty);
    const bool canHide = tcgetattr(fd, &saved) == 0;
    if (canHide) {
        termios hidden = saved;
        hidden.c_lflag &= ~tcflag_t(ECHO);
        // ECHONL still echoes the newline so that the cursor moves past the prompt.
        hidden.c_lflag |= ECHONL;
        tcsetattr(fd, TCSAFLUSH, &hidden);
    }
    auto pin = readLine(tty);
    if (canHide)
        tcsetattr(fd, TCSAFLUSH, &saved);
    std::fclose(tty);
    return pin;
}
