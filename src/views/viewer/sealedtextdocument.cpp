/*
 * Answers every image resource request with one small shared picture, drawn once, and any other
 * resource type with an empty variant, never looking at the requested name.
 */
#include "views/viewer/sealedtextdocument.h"

#include <QImage>
#include <QPainter>

QImage SealedTextDocument::imageStandIn()
{
    // Drawn once; QImage is shared, so each document gets the same pixels.
    static const QImage standIn = [] {
        QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setPen(QColor(128, 128, 128, 160));
        painter.setBrush(QColor(128, 128, 128, 48));
        painter.drawRect(QRectF(1.5, 2.5, 12, 10));
        painter.drawLine(QPointF(3, 11), QPointF(7, 7));
        painter.drawLine(QPointF(7, 7), QPointF(13, 11));
        return image;
    }();
    return standIn;
}

QVariant SealedTextDocument::loadResource(int type, const QUrl &)
{
    if (type == QTextDocument::ImageResource) {
        return imageStandIn();
    }
    // Style sheets and every other type get an empty answer.
    return QVariant();
}
