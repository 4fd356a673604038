/*
 * Shows one exclusive checkable button per duration in hours and tracks the chosen value in
 * m_hours. hoursChanged fires only when that value really changes, whether by a click or by
 * setDurations.
 */
#include "durationpicker.h"

#include "board/nodeformatting.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>

DurationPicker::DurationPicker(QWidget *parent) : QWidget(parent), m_layout(new QHBoxLayout(this)), m_group(new QButtonGroup(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(4);
    m_group->setExclusive(true);
    // The button id is the index into m_durations. An index out of range gives 0 hours.
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) {
        const int hours = int(m_durations.value(id));
        if (hours != m_hours) {
            m_hours = hours;
            Q_EMIT hoursChanged(hours);
        }
    });
}

void DurationPicker::setDurations(const QList<qint64> &durations, int hours)
{
    // Buttons are rebuilt only when the list differs. Repeating a call with the same list only
    // re-checks a button.
    if (durations != m_durations) {
        for (QAbstractButton *button : m_group->buttons()) {
            m_group->removeButton(button);
            delete button;
        }
        m_durations = durations;
        for (int i = 0; i < durations.size(); ++i) {
            const QString label = NodeFormatting::durationLabel(durations.at(i));
            auto *button = new QPushButton(label);
            button->setCheckable(true);
            button->setAccessibleName(label);
            m_group->addButton(button, i);
            m_layout->addWidget(button);
        }
    }
    const qsizetype index = durations.indexOf(qint64(hours));
    // Hours not in the list fall back to the first duration. For durations {1, 24, 72} and hours 5
    // the choice is 1. An empty list keeps the requested hours and checks no button.
    const int chosen = index >= 0 ? hours : int(durations.value(0, hours));
    if (QAbstractButton *button = m_group->button(int(durations.indexOf(qint64(chosen))))) {
        button->setChecked(true);
    }
    if (chosen != m_hours) {
        m_hours = chosen;
        Q_EMIT hoursChanged(chosen);
    }
}
