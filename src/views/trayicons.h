#pragma once

#include <QIcon>

// The tray's two faces: the four dots of the brand mark while idle, the
// dotted upward arrow while an upload runs. Both are drawn in the accent
// colour, which reads on light and dark panels alike, and are never null.
namespace TrayIcons {

QIcon idle();
QIcon uploading();

}  // namespace TrayIcons
