/*
 * Provides a row of exclusive, checkable segment buttons, one per duration in hours, with labels
 * taken from NodeFormatting. setDurations rebuilds the buttons only when the list changes and then
 * selects a value. Clicks map a button id, which is its index, back to its duration. Both paths
 * emit hoursChanged only when the chosen hours actually change.
 */
#include "views/upload/durationpicker.h"

#include "views/design/metrics.h"
#include "views/design/palette.h"

#include "board/nodeformatting.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyleOptionFocusRect>

namespace {

// One choice: a rounded outline, filled with a tint of the accent colour and
// drawn in it while chosen, so the choice reads in light and dark alike.
class SegmentButton : public QPushButton {
public:
    explicit SegmentButton(const QString &text) : QPushButton(text)
    {
        setCheckable(true);
        setAccessibleName(text);
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override
    {
        // Text width plus 28 by font height plus 12; for example, a 40×16 text gives a 68×28
        // button.
        return QSize(fontMetrics().horizontalAdvance(text()) + 28, fontMetrics().height() + 12);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Inset by half a pixel so the antialiased 1‑pixel outline falls on pixel centres instead
        // of blurring over two.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath shape;
        shape.addRoundedRect(box, 8, 8);
        const QColor accent = Palette::color(PaletteRole::Accent, this);
        if (isChecked()) {
            QColor tint = accent;
            tint.setAlphaF(0.12f);
            painter.fillPath(shape, tint);
        }
        painter.setPen(QPen(isChecked() ? accent : Palette::color(PaletteRole::StrongHairline, this), 1));
        painter.drawPath(shape);
        painter.setPen(isChecked() ? accent : Palette::color(PaletteRole::PrimaryText, this));
        painter.drawText(rect(), Qt::AlignCenter, text());
        if (hasFocus()) {
            QStyleOptionFocusRect option;
            option.initFrom(this);
            option.rect = rect().adjusted(2, 2, -2, -2);
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
        }
    }
};

}  // namespace

DurationPicker::DurationPicker(QWidget *parent)
    : QWidget(parent), m_layout(new QHBoxLayout(this)), m_group(new QButtonGroup(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(Metrics::kTightGap);
    m_group->setExclusive(true);
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) {
        // Button ids are list indices, so the id reads the duration straight from m_durations.
        const int hours = int(m_durations.value(id));
        if (hours != m_hours) {
            m_hours = hours;
            Q_EMIT hoursChanged(hours);
        }
    });
}

void DurationPicker::setDurations(const QList<qint64> &durations, int hours)
{
    if (durations != m_durations) {
        // Old buttons are removed from the group before deletion, leaving the group and layout
        // with no stale entries.
        for (QAbstractButton *button : m_group->buttons()) {
            m_group->removeButton(button);
            delete button;
        }
        m_durations = durations;
        for (int i = 0; i < durations.size(); ++i) {
            const QString label = NodeFormatting::durationLabel(durations.at(i));
            auto *button = new SegmentButton(label);
            m_group->addButton(button, i);
            m_layout->addWidget(button);
        }
    }
    const qsizetype index = durations.indexOf(qint64(hours));
    // A value not in the list falls back to the first duration; for example, {1, 24, 168} with 48
    // picks 1. An empty list keeps hours as given, and no button gets checked.
    const int chosen = index >= 0 ? hours : int(durations.value(0, hours));
    if (QAbstractButton *button = m_group->button(int(durations.indexOf(qint64(chosen))))) {
        button->setChecked(true);
    }
    // Setting the checked state by hand does not emit idClicked, so the change is announced here.
    if (chosen != m_hours) {
        m_hours = chosen;
        Q_EMIT hoursChanged(chosen);
    }
}
