/*
 * Paints each node row and turns clicks and tooltips on its parts into signals. paint, partAt, and
 * through them editorEvent and helpEvent all take geometry from layoutOf, which passes
 * NodeRowLayout the same download and reactivation inputs. Hit areas therefore match painted areas
 * whenever the same rect and font are used. A row shows a hover or selection wash, a file badge, a
 * title with a caption line, a download control chosen by download kind, an optional reactivation
 * capsule and a trash mark. The spinner angle is pushed in from outside.
 */
#include "noderowdelegate.h"

#include "nodelistmodel.h"
#include "noderowlayout.h"
#include "design/filebadge.h"
#include "design/palette.h"
#include "design/symbols.h"

#include "board/nodeactionpolicy.h"
#include "common/texts.h"
#include "transfers/downloadstate.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace {

bool offersReactivation(const NodeVM &node)
{
    return NodeActionPolicy::availableActions(node).contains(NodeActionPolicy::Action::Reactivate);
}

int downloadKind(const NodeListModel *model, int row)
{
    return model->data(model->index(row), NodeListModel::DownloadKindRole).toInt();
}

// A capsule width of 0 tells the layout there is no reactivation capsule.
NodeRowLayout layoutOf(const NodeListModel *model, int row, const QRect &rect, const QFont &font)
{
    const NodeVM &node = model->node(row);
    return NodeRowLayout::of(rect, NodeRowLayout::showsDownload(node),
                             offersReactivation(node) ? NodeRowDelegate::capsuleWidth(font) : 0);
}

void drawSymbol(QPainter *painter, const QRect &frame, Symbol symbol, const QColor &colour)
{
    // The symbol is a 17-pixel square centred in the frame. A frame centred at (100, 20) gives the
    // target (92, 12, 17, 17).
    const int side = 17;
    const QRect target(frame.center().x() - side / 2, frame.center().y() - side / 2, side, side);
    const qreal ratio = painter->device()->devicePixelRatioF();
    // It is rendered at the device ratio so it stays sharp on high-density screens. The bundled
    // drawing keeps it the same under any theme.
    QPixmap pixmap = Symbols::bundled(symbol, colour).pixmap(QSize(side, side), ratio);
    painter->drawPixmap(target, pixmap);
}

QFont sized(QFont font, int pixels, QFont::Weight weight = QFont::Normal)
{
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

} // namespace

NodeRowDelegate::NodeRowDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

QFont NodeRowDelegate::capsuleFont(const QFont &base)
{
    return sized(base, 11, QFont::DemiBold);
}

int NodeRowDelegate::capsuleWidth(const QFont &font)
{
    // The width is the label's advance in the capsule font plus 16. Layout and painting use the
    // same font, so the drawn label fits the reserved width.
    return QFontMetrics(capsuleFont(font)).horizontalAdvance(cvTr("재활성화")) + 16;
}

QSize NodeRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // Every row has the layout's fixed height and the view's full width.
    return QSize(option.rect.width(), NodeRowLayout::kHeight);
}

void NodeRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const NodeListModel *>(index.model());
    // An index from any other model paints nothing.
    if (!model) {
        return;
    }
    const int row = index.row();
    const NodeVM &node = model->node(row);
    const QPalette &palette = option.palette;
    auto colour = [&palette](PaletteRole role) { return Palette::color(role, palette); };
    const NodeRowLayout l = layoutOf(model, row, option.rect, option.font);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    // The wash is the hairline colour at full alpha when selected, or at 0.6 on hover alone. It is
    // inset 6 px at the sides and 1 px at top and bottom, with 8 px corners.
    if (option.state & (QStyle::State_MouseOver | QStyle::State_Selected)) {
        QColor wash = colour(PaletteRole::Hairline);
        wash.setAlphaF(option.state & QStyle::State_Selected ? 1.0f : 0.6f);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(option.rect).adjusted(6, 1, -6, -1), 8, 8);
        painter->fillPath(shape, wash);
    }

    FileBadge::paint(*painter, QRectF(l.badge), node.kind, 10, 10);

    // Title on its line; remaining time and size below.
    const QFont titleFont = sized(option.font, 13);
    const QFont captionFont = sized(option.font, 11);
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics captionMetrics(captionFont);
    const int lineGap = 2;
    // The title, gap and caption are centred as one block. Texts 40 high with a title of 16 and a
    // caption of 13 give a block of 31 and a top offset of 4, since 9 / 2 rounds down.
    const int block = titleMetrics.height() + lineGap + captionMetrics.height();
    const int top = l.texts.top() + (l.texts.height() - block) / 2;
    painter->setFont(titleFont);
    painter->setPen(colour(PaletteRole::PrimaryText));
    painter->drawText(QRect(l.texts.left(), top, l.texts.width(), titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      titleMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, l.texts.width()));

    painter->setFont(captionFont);
    int x = l.texts.left();
    const int captionTop = top + titleMetrics.height() + lineGap;
    const QString expiryText = model->data(index, NodeListModel::ExpiryTextRole).toString();
    const bool urgent = model->data(index, NodeListModel::ExpiryUrgentRole).toBool();
    const QString feedback = model->data(index, NodeListModel::CopyFeedbackRole).toString();
    // While a copy's feedback lasts it stands where the times are.
    const QList<std::pair<QString, PaletteRole>> captions = feedback.isEmpty()
        ? QList<std::pair<QString, PaletteRole>>{{expiryText, urgent ? PaletteRole::Danger : PaletteRole::SecondaryText},
                                                 {node.sizeText, PaletteRole::SecondaryText}}
        : QList<std::pair<QString, PaletteRole>>{{feedback, PaletteRole::Success}};
    for (const auto &[text, role] : captions) {
        // Empty captions are skipped, as is everything once x reaches the right edge of the text
        // area.
        if (text.isEmpty() || x >= l.texts.right()) {
            continue;
        }
        // Each caption gets its advance plus 1 px, but never more than the space left, and is
        // elided to that width. With the right edge at 300, x at 250 and an advance of 80, the
        // width is 50 and the text is elided. The next caption starts 6 px later.
        const int width = qMin(captionMetrics.horizontalAdvance(text) + 1, l.texts.right() - x);
        painter->setPen(colour(role));
        painter->drawText(QRect(x, captionTop, width, captionMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          captionMetrics.elidedText(text, Qt::ElideRight, width));
        x += width + 6;
    }

    if (!l.download.isEmpty()) {
        const int kind = downloadKind(model, row);
        if (kind == int(DownloadState::Kind::Downloading)) {
            const QVariant fraction = model->data(index, NodeListModel::DownloadFractionRole);
            // The ring is the download frame inset 6 px on every side.
            const QRectF ring = QRectF(l.download).adjusted(6, 6, -6, -6);
            QColor faint = colour(PaletteRole::Accent);
            faint.setAlphaF(0.2f);
            painter->setPen(QPen(faint, 2.2));
            painter->drawEllipse(ring);
            painter->setPen(QPen(colour(PaletteRole::Accent), 2.2, Qt::SolidLine, Qt::RoundCap));
            if (fraction.isValid()) {
                // Qt arc angles are in sixteenths of a degree. The arc starts at 90 × 16, twelve
                // o'clock, and a negative span runs clockwise. A fraction of 0.25 gives −1440, a
                // quarter turn. The fraction is clamped to 0..1 first.
                painter->drawArc(ring, 90 * 16, -int(qBound(0.0, fraction.toDouble(), 1.0) * 360 * 16));
            } else {
                // For unknown progress a 100-degree arc starts at minus the spinner angle, so it
                // moves clockwise as the view's timer raises the angle.
                painter->drawArc(ring, -m_spinnerAngle * 16, 100 * 16);
            }
        } else if (kind == int(DownloadState::Kind::Done)) {
            drawSymbol(painter, l.download, Symbol::DownloadDone, colour(PaletteRole::Accent));
        } else if (kind == int(DownloadState::Kind::Failed)) {
            drawSymbol(painter, l.download, Symbol::DownloadRetry, colour(PaletteRole::Danger));
        } else {
            // Any other kind gets the plain download symbol in secondary text colour.
            drawSymbol(painter, l.download, Symbol::Download, colour(PaletteRole::SecondaryText));
        }
    }

    if (!l.reactivate.isEmpty()) {
        QColor fill = colour(PaletteRole::Accent);
        fill.setAlphaF(0.10f);
        QPainterPath capsule;
        // A radius of half the height rounds the ends into a pill.
        capsule.addRoundedRect(QRectF(l.reactivate), l.reactivate.height() / 2.0, l.reactivate.height() / 2.0);
        painter->fillPath(capsule, fill);
        painter->setFont(capsuleFont(option.font));
        painter->setPen(colour(PaletteRole::Accent));
        painter->drawText(l.reactivate, Qt::AlignCenter, cvTr("재활성화"));
    }

    // Trash is drawn on every row.
    drawSymbol(painter, l.trash, Symbol::Trash, colour(PaletteRole::SecondaryText));
    painter->restore();
}

NodeRowDelegate::Part NodeRowDelegate::partAt(const NodeListModel *model, int row, const QRect &rect,
                                              const QPoint &point, const QFont &font)
{
    const NodeRowLayout l = layoutOf(model, row, rect, font);
    // Trash is tested first, then reactivation, then download, so the earlier part wins where
    // areas overlap. Everything else counts as the row.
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

// An empty string means no tooltip. That covers the row itself and a download in progress.
QString NodeRowDelegate::toolTipOf(const NodeListModel *model, int row, Part part)
{
    switch (part) {
    case Part::Trash:
        return cvTr("삭제");
    case Part::Reactivate:
        return cvTr("24시간 동안 다시 활성화");
    case Part::Download: {
        const int kind = downloadKind(model, row);
        if (kind == int(DownloadState::Kind::Done)) {
            return cvTr("다운로드 완료 — 파일 관리자에서 보기");
        }
        if (kind == int(DownloadState::Kind::Failed)) {
            return cvTr("다운로드에 실패했습니다 — 클릭해서 다시 시도");
        }
        if (kind == int(DownloadState::Kind::Downloading)) {
            return QString();
        }
        return cvTr("Downloads 폴더에 저장");
    }
    case Part::Row:
        return QString();
    }
    return QString();
}

bool NodeRowDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                  const QModelIndex &index)
{
    const auto *nodes = qobject_cast<const NodeListModel *>(model);
    // Only mouse releases are handled here, so presses and other events take the base handling.
    if (!nodes || event->type() != QEvent::MouseButtonRelease) {
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }
    const auto *mouse = static_cast<QMouseEvent *>(event);
    // A release of any other button emits nothing and reports the event as unhandled.
    if (mouse->button() != Qt::LeftButton) {
        return false;
    }
    const int row = index.row();
    switch (partAt(nodes, row, option.rect, mouse->position().toPoint(), option.font)) {
    case Part::Trash:
        Q_EMIT deleteRequested(row);
        break;
    case Part::Reactivate:
        Q_EMIT reactivateRequested(row);
        break;
    // A finished download reveals the file and a running one ignores the click. Any other kind,
    // including a failure, asks for a download.
    case Part::Download: {
        const int kind = downloadKind(nodes, row);
        if (kind == int(DownloadState::Kind::Done)) {
            Q_EMIT revealRequested(row);
        } else if (kind != int(DownloadState::Kind::Downloading)) {
            Q_EMIT downloadRequested(row);
        }
        break;
    }
    case Part::Row:
        Q_EMIT openRequested(row);
        break;
    }
    // A left release over a node row always counts as handled, even when a running download
    // ignores it.
    return true;
}

bool NodeRowDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                const QModelIndex &index)
{
    const auto *nodes = qobject_cast<const NodeListModel *>(index.model());
    if (!nodes || event->type() != QEvent::ToolTip) {
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }
    const QString tip = toolTipOf(nodes, index.row(), partAt(nodes, index.row(), option.rect, event->pos(), option.font));
    // An empty tip hides a tooltip that is already showing, for example when the pointer moves
    // from the trash mark onto the title.
    if (tip.isEmpty()) {
        QToolTip::hideText();
    } else {
        QToolTip::showText(event->globalPos(), tip, view);
    }
    return true;
}
