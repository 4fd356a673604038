/*
 * Works out where each part of one dashboard row sits, from the left and right edges in towards
 * the text area. The trash goes at the far right, then the optional reactivate capsule, then the
 * optional download control, each kGap apart. The texts take whatever width is left.
 */
#include "views/dashboard/noderowlayout.h"

NodeRowLayout NodeRowLayout::of(const QRect &row, bool showsDownload, int capsuleWidth)
{
    NodeRowLayout l;
    const int centreY = row.center().y();
    const int left = row.left() + kSidePadding;
    // QRect::right() is the last pixel inside the row, so adding 1 gives the edge just past it.
    // For a 400-wide row at x 0 this is 399 − 16 + 1 = 384, and the trash spans 356 to 383.
    int right = row.right() - kSidePadding + 1;
    l.badge = QRect(left, centreY - kBadge / 2, kBadge, kBadge);

    l.trash = QRect(right - kControl, centreY - kControl / 2, kControl, kControl);
    right = l.trash.left() - kGap;
    if (capsuleWidth > 0) {
        const int height = 22;
        l.reactivate = QRect(right - capsuleWidth, centreY - height / 2, capsuleWidth, height);
        right = l.reactivate.left() - kGap;
    }
    if (showsDownload) {
        l.download = QRect(right - kControl, centreY - kControl / 2, kControl, kControl);
        right = l.download.left() - kGap;
    }
    const int textLeft = l.badge.right() + 1 + kGap;
    // The text area is clamped at zero width when the controls leave no room. In the 400-wide
    // example with a capsule 80 wide and a download control, the text starts at 62 and ends at
    // 218, so it is 156 wide.
    l.texts = QRect(textLeft, row.top() + 6, qMax(0, right - textLeft), row.height() - 12);
    return l;
}
