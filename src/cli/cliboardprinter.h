#pragma once

#include "board/nodevm.h"

#include <QByteArray>
#include <QList>
#include <QString>

// How `ls` shows the board: a line per card (id, kind badge such as IMG or TXT, title, expiry
// text, size text, separated by tabs so scripts can cut them), or a JSON array.
namespace CliBoardPrinter {

QString lines(const QList<NodeVM> &nodes);
QByteArray json(const QList<NodeVM> &nodes);

}  // namespace CliBoardPrinter
