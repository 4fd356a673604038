/*
 * Renders the loaded cards for `ls`, either as tab-separated text lines or as one JSON array made
 * by joining each card's own JSON with commas.
 */
#include "cliboardprinter.h"

namespace CliBoardPrinter {

QString lines(const QList<NodeVM> &nodes)
{
    QString out;
    for (const NodeVM &node : nodes) {
        // Tabs and line breaks inside a title would break the columns.
        QString title = node.title;
        title.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        out += QStringList {node.card.id, FileKinds::label(node.kind), title, node.expiry.text, node.sizeText}.join(
            QLatin1Char('\t'));
        out += QLatin1Char('\n');
    }
    return out;
}

QByteArray json(const QList<NodeVM> &nodes)
{
    // An empty list gives "[]" and a newline; a comma goes before every card after the first.
    QByteArray out = "[";
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        if (i > 0)
            out += ',';
        out += nodes.at(i).toJson().bytes();
    }
    out += "]\n";
    return out;
}

}  // namespace CliBoardPrinter
