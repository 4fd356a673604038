/*
 * Paints each row purely from NodeListModel roles and maps clicks and tooltip requests to parts of
 * the row. layoutOf turns the row rect, whether a download control shows and the capsule width
 * into the badge, text, download, reactivate and trash rectangles. paint and partAt both build the
 * layout through layoutOf, and editorEvent and helpEvent go through partAt, so the hit areas match
 * what was drawn. Clicks become actionRequested signals that carry the card id. The spinner angle
 * is set from outside by the view.
 */
#include "views/dashboard/noderowdelegate.h"

#include "views/cards/downloadpresenter.h"
#include "views/dashboard/nodelistmodel.h"
#include "views/dashboard/noderowlayout.h"
#include "views/design/filebadge.h"
#include "views/design/metrics.h"
#include "views/design/palette.h"
#include "views/design/symbols.h"

#include "board/filekind.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace {

// Between the captions under the title (remaining time, size).
constexpr int kCaptionGap = 6;
// The reactivate capsule's padding, both sides together.
constexpr int kCapsulePadding = 16;

// The capsule width is 0 when the row offers no reactivation. It is measured with the same font
// paint receives, so the layout here and the one painted agree.
NodeRowLayout layoutOf(const QModelIndex &index, const QRect &rect, const QFont &font)
{
    return NodeRowLayout::of(
        rect, index.data(NodeListModel::ShowsDownloadRole).toBool(),
        index.data(NodeListModel::OffersReactivationRole).toBool() ? NodeRowDelegate::capsuleWidth(font) : 0);
}

DownloadPresenter downloadOf(const QModelIndex &index)
{
    return DownloadPresenter::ofRole(index.data(NodeListModel::DownloadKindRole));
}

void drawSymbol(QPainter *painter, const QRect &frame, Symbol symbol, const QColor &colour)
{
    // Symbols are drawn 17 pixels square, centred in their frame. The pixmap is rendered at the
    // device's pixel ratio so it matches high-density screens.
    const int side = 17;
    const QRect target(frame.center().x() - side / 2, frame.center().y() - side / 2, side, side);
    const qreal ratio = painter->device()->devicePixelRatioF();
    QPixmap pixmap = Symbols::bundled(symbol, colour).pixmap(QSize(side, side), ratio);
    painter->drawPixmap(target, pixmap);
}

// The font is taken by value, so the caller's font is left unchanged.
QFont sized(QFont font, int pixels, QFont::Weight weight = QFont::Normal)
{
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

}  // namespace

NodeRowDelegate::NodeRowDelegate(QObject *parent) : QStyledItemDelegate(parent) { }

QFont NodeRowDelegate::capsuleFont(const QFont &base)
{
    return sized(base, Metrics::kCaptionText, QFont::DemiBold);
}

int NodeRowDelegate::capsuleWidth(const QFont &font)
{
    // The label's width in the capsule font plus 16 pixels of padding. Both layoutOf and the
    // capsule drawing in paint rely on this value, so the drawn capsule and its hit area agree.
    return QFontMetrics(capsuleFont(font)).horizontalAdvance(tr("재활성화")) + kCapsulePadding;
}

QSize NodeRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // Every row has the fixed layout height and spans the width it is given.
    return QSize(option.rect.width(), NodeRowLayout::kHeight);
}

void NodeRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!index.isValid()) {
        return;
    }
    const QPalette &palette = option.palette;
    auto colour = [&palette](PaletteRole role) { return Palette::color(role, palette); };
    const NodeRowLayout l = layoutOf(index, option.rect, option.font);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    // Selected rows get the hairline colour at full opacity and hovered rows at 60%. The shape is
    // inset 6 pixels at each side and 1 at top and bottom, with 8-pixel corners.
    if (option.state & (QStyle::State_MouseOver | QStyle::State_Selected)) {
        QColor wash = colour(PaletteRole::Hairline);
        wash.setAlphaF(option.state & QStyle::State_Selected ? 1.0f : 0.6f);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(option.rect).adjusted(6, 1, -6, -1), 8, 8);
        painter->fillPath(shape, wash);
    }

    FileBadge::paint(*painter, QRectF(l.badge), FileKind(index.data(NodeListModel::FileKindRole).toInt()), 10, 10);

    // Title on its line; remaining time and size below.
    const QFont titleFont = sized(option.font, Metrics::kBodyText);
    const QFont captionFont = sized(option.font, Metrics::kCaptionText);
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics captionMetrics(captionFont);
    const int lineGap = Metrics::kHairGap;
    // The title line, a gap and the caption line form one block centred vertically in the text
    // area. For example, a title 20 high, a gap of 2 and a caption 16 high make a block of 38; in
    // a text area 60 high, it starts 11 pixels below the area's top.
    const int block = titleMetrics.height() + lineGap + captionMetrics.height();
    const int top = l.texts.top() + (l.texts.height() - block) / 2;
    painter->setFont(titleFont);
    painter->setPen(colour(PaletteRole::PrimaryText));
    painter->drawText(QRect(l.texts.left(), top, l.texts.width(), titleMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      titleMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, l.texts.width()));

    painter->setFont(captionFont);
    int x = l.texts.left();
    const int captionTop = top + titleMetrics.height() + lineGap;
    const QString expiryText = index.data(NodeListModel::ExpiryTextRole).toString();
    const bool urgent = index.data(NodeListModel::ExpiryUrgentRole).toBool();
    const QString sizeText = index.data(NodeListModel::SizeTextRole).toString();
    const QString feedback = index.data(NodeListModel::CopyFeedbackRole).toString();
    // While a copy's feedback lasts it stands where the times are.
    const QList<std::pair<QString, PaletteRole>> captions = feedback.isEmpty()
        ? QList<std::pair<QString, PaletteRole>> {{expiryText,
                                                   urgent ? PaletteRole::Danger : PaletteRole::SecondaryText},
                                                  {sizeText, PaletteRole::SecondaryText}}
        : QList<std::pair<QString, PaletteRole>> {{feedback, PaletteRole::Success}};
    // Captions run left to right. Empty ones are skipped, and once x reaches the right edge the
    // rest are skipped too. Each caption takes its text width plus one pixel, clipped to the space
    // left and elided when clipped, and x then moves on by that width plus the caption gap.
    for (const auto &[text, role] : captions) {
        if (text.isEmpty() || x >= l.texts.right()) {
            continue;
        }
        const int width = qMin(captionMetrics.horizontalAdvance(text) + 1, l.texts.right() - x);
        painter->setPen(colour(role));
        painter->drawText(QRect(x, captionTop, width, captionMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          captionMetrics.elidedText(text, Qt::ElideRight, width));
        x += width + kCaptionGap;
    }

    if (!l.download.isEmpty()) {
        const DownloadPresenter look = downloadOf(index);
        if (look.isDownloading()) {
            const QVariant fraction = index.data(NodeListModel::DownloadFractionRole);
            // The ring is inset 6 pixels inside the download rect, and a faint full circle under
            // it forms the track.
            const QRectF ring = QRectF(l.download).adjusted(6, 6, -6, -6);
            QColor faint = colour(look.role);
            faint.setAlphaF(0.2f);
            painter->setPen(QPen(faint, 2.2));
            painter->drawEllipse(ring);
            painter->setPen(QPen(colour(look.role), 2.2, Qt::SolidLine, Qt::RoundCap));
            if (fraction.isValid()) {
                // Qt arcs use sixteenths of a degree. The arc starts at 90 degrees, the top, and a
                // negative span runs clockwise: a fraction of 0.25 gives a span of -1440, a
                // quarter turn. The fraction is clamped to the range 0 to 1 first.
                painter->drawArc(ring, 90 * 16, -int(qBound(0.0, fraction.toDouble(), 1.0) * 360 * 16));
            } else {
                // With no fraction, a 100-degree arc starts at minus the spinner angle, so the arc
                // moves clockwise as the view raises the angle.
                painter->drawArc(ring, -m_spinnerAngle * 16, 100 * 16);
            }
        } else {
            drawSymbol(painter, l.download, look.symbol, colour(look.role));
        }
    }

    if (!l.reactivate.isEmpty()) {
        QColor fill = colour(PaletteRole::Accent);
        fill.setAlphaF(0.10f);
        QPainterPath capsule;
        // A corner radius of half the height gives the capsule fully round ends.
        capsule.addRoundedRect(QRectF(l.reactivate), l.reactivate.height() / 2.0, l.reactivate.height() / 2.0);
        painter->fillPath(capsule, fill);
        painter->setFont(capsuleFont(option.font));
        painter->setPen(colour(PaletteRole::Accent));
        painter->drawText(l.reactivate, Qt::AlignCenter, tr("재활성화"));
    }

    // The trash symbol is drawn on every row.
    drawSymbol(painter, l.trash, Symbol::Trash, colour(PaletteRole::SecondaryText));
    painter->restore();
}

NodeRowDelegate::Part NodeRowDelegate::partAt(const QModelIndex &index, const QRect &rect, const QPoint &point,
                                              const QFont &font)
{
    const NodeRowLayout l = layoutOf(index, rect, font);
    // Parts are checked in order: trash, then reactivate, then download. The first part that
    // contains the point wins, and empty rects are skipped for the two optional parts. Anything
    // else counts as the row itself.
    if (l.trash.contains(point)) {
        return Part::Trash;
    }
    if (!l.reactivate.isEmpty() && l.reactivate.contains(point)) {
        return Part::Reactivate;
    }
    if (!l.download.isEmpty() && l.download.contains(point)) {
        return Part::Download;
    }
    return Part::Row;
}

QString NodeRowDelegate::toolTipOf(const QModelIndex &index, Part part)
{
    switch (part) {
    case Part::Trash:
        return tr("삭제");
    case Part::Reactivate:
        return tr("24시간 동안 다시 활성화");
    case Part::Download:
        // The download tooltip comes from the presenter for the row's current download kind.
        return downloadOf(index).toolTip;
    case Part::Row:
        return QString();
    }
    return QString();
}

bool NodeRowDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                  const QModelIndex &index)
{
    // Only mouse-button releases are handled here; every other event goes to the base class.
    if (!index.isValid() || event->type() != QEvent::MouseButtonRelease) {
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }
    const auto *mouse = static_cast<QMouseEvent *>(event);
    // Releases of other buttons return false, leaving them unhandled.
    if (mouse->button() != Qt::LeftButton) {
        return false;
    }
    const QString cardId = index.data(NodeListModel::NodeIdRole).toString();
    switch (partAt(index, option.rect, mouse->position().toPoint(), option.font)) {
    case Part::Trash:
        Q_EMIT actionRequested(CardActions::Action::Delete, cardId);
        break;
    case Part::Reactivate:
        Q_EMIT actionRequested(CardActions::Action::Reactivate, cardId);
        break;
    case Part::Download:
        // Download shows a finished one and does nothing while one runs.
        Q_EMIT actionRequested(CardActions::Action::Download, cardId);
        break;
    case Part::Row:
        Q_EMIT actionRequested(CardActions::Action::Open, cardId);
        break;
    }
    // Returning true marks the left-button release as consumed.
    return true;
}

bool NodeRowDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                const QModelIndex &index)
{
    if (!index.isValid() || event->type() != QEvent::ToolTip) {
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }
    // The tooltip belongs to the part under the pointer. An empty text, as for the plain row,
    // hides any tooltip already shown.
    const QString tip = toolTipOf(index, partAt(index, option.rect, event->pos(), option.font));
    if (tip.isEmpty()) {
        QToolTip::hideText();
    } else {
        QToolTip::showText(event->globalPos(), tip, view);
    }
    // The tooltip event is reported as handled in both branches.
    return true;
}
