/*
 * Answers every resource request with an empty value, so nothing loads.
 */
#include "sealedtextdocument.h"

QVariant SealedTextDocument::loadResource(int, const QUrl &)
{
    return QVariant();
}
