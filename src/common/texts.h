#pragma once

#include <QCoreApplication>
#include <QString>

// Every text the user sees is a Korean literal that is its own translation key.
inline QString cvTr(const char *korean)
{
    return QCoreApplication::translate("corvane", korean);
}
