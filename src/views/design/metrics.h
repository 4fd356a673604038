#pragma once

#include <QMargins>
#include <QSize>

// The design's measures, in pixels: the spacing scale the windows' layouts
// are made of, the sizes of their texts and the sizes of the windows and
// sheets. A window names what a gap or a text is for; the numbers live here,
// so a change of the scale is one change for every window.
namespace Metrics {

// Spacing, smallest first.
inline constexpr int kHairGap = 2;  // a title and the line under it
inline constexpr int kTightGap = 4;  // small controls in a row, a label and its link
inline constexpr int kGap = 8;  // related parts of one block
inline constexpr int kWideGap = 10;  // buttons side by side, a footer's rows
inline constexpr int kSectionGap = 12;  // the sections of a form or a window
inline constexpr int kEdge = 16;  // a window's left and right edge
inline constexpr int kSheetPadding = 20;  // around a sheet's or a small window's content
inline constexpr int kRoomyGap = 24;  // around a lone message (the empty board)

// A sheet's content: the padding on every side.
inline constexpr QMargins kSheetMargins {kSheetPadding, kSheetPadding, kSheetPadding, kSheetPadding};
// A small window's content: the sheet's padding, a little less at the foot
// where its buttons sit.
inline constexpr QMargins kWindowMargins {kSheetPadding, kSheetPadding, kSheetPadding, kEdge};

// Text sizes, smallest first.
inline constexpr int kCaptionText = 11;  // captions, counters, sizes, expiry lines
inline constexpr int kSmallText = 12;  // hints, status lines, placeholders, fixed-width values
inline constexpr int kBodyText = 13;  // body text, a viewer's title
inline constexpr int kSectionText = 14;  // a window's lone heading (a deleted or expired card)
inline constexpr int kNameText = 15;  // the signed-in user's name
inline constexpr int kHeadingText = 16;  // a sheet's heading, the accent button
inline constexpr int kLogoText = 24;  // the word mark on the sign-in form

// Windows and sheets.
inline constexpr int kSheetWidth = 320;  // the upload and PIN sheets
inline constexpr int kWideSheetWidth = 360;  // the edit form
inline constexpr QSize kDocumentWindow {720, 560};  // the viewer and the text upload window, at first
inline constexpr QSize kDocumentWindowMinimum {560, 420};  // ... and as small as they go

}  // namespace Metrics
