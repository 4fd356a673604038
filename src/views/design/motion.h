#pragma once

#include <QEasingCurve>

// The two short animations of the windows: a button's press and the
// viewer's changes. Both ease out.
namespace Motion {

inline constexpr int kPressMs = 120;
inline constexpr int kViewerMs = 160;

inline QEasingCurve easeOut()
{
    return QEasingCurve(QEasingCurve::OutQuad);
}

}  // namespace Motion
