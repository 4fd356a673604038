#pragma once

#include "views/design/metrics.h"

#include <QRect>

// Where the parts of one dashboard row go, worked out once for painting and
// again for hit-testing so the two always agree: the badge, the texts, and on
// the right the download control, the reactivate capsule and the trash.
struct NodeRowLayout {
    static constexpr int kHeight = 48;  // 6 + 36 + 6
    static constexpr int kSidePadding = Metrics::kEdge;
    static constexpr int kGap = Metrics::kWideGap;
    static constexpr int kBadge = 36;
    static constexpr int kControl = 28;

    QRect badge;
    QRect texts;
    QRect download;  // empty: no download control
    QRect reactivate;  // empty: no capsule
    QRect trash;

    // `capsuleWidth`: the reactivate label's width with its padding, 0 when
    // the row offers no reactivation.
    static NodeRowLayout of(const QRect &row, bool showsDownload, int capsuleWidth);
};
