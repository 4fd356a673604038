#pragma once

#include <QIcon>

// The tray's two faces: the four dots of the brand mark while idle, the
// dotted upward arrow while an upload runs. Both are drawn in the accent
// colour, which reads on light and dark panels alike, and are never null.
namespace TrayIcons {

// With `byName` the icon also carries the name of the installed symbolic
// icon, for panels that draw the item themselves (StatusNotifierItem hosts):
// they take it from the icon theme and draw it in the panel's own colour,
// like the icons beside it; the pixmaps stay as the fallback. The name is
// given only where the theme has the icon.
QIcon idle(bool byName = false);
QIcon uploading(bool byName = false);

}  // namespace TrayIcons
