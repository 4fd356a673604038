#pragma once

#include <QLabel>

// A small caption above a field: monospaced 11-point capitals, slightly
// tracked, in the muted text colour.
class CapLabel : public QLabel {
    Q_OBJECT
public:
    explicit CapLabel(const QString &text, QWidget *parent = nullptr);
};
