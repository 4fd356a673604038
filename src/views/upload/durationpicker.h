#pragma once

#include <QList>
#include <QWidget>

class QButtonGroup;
class QHBoxLayout;

// The expiry choice: one checkable button per offered duration, named by its
// label ("3시간", "1일", "1주"), exactly one checked.
class DurationPicker : public QWidget {
    Q_OBJECT
public:
    explicit DurationPicker(QWidget *parent = nullptr);

    // Replaces the choices; keeps `hours` checked when offered, otherwise the
    // first choice.
    void setDurations(const QList<qint64> &durations, int hours);
    int hours() const { return m_hours; }

Q_SIGNALS:
    void hoursChanged(int hours);

private:
    QHBoxLayout *m_layout;
    QButtonGroup *m_group;
    QList<qint64> m_durations;
    int m_hours = 0;
};
