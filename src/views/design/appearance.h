#pragma once

// Puts the program's look in place: the Fusion style with our light or dark
// palette, switched for every window at once without recreating any.
namespace Appearance {

void install(bool dark);
void apply(bool dark);

}  // namespace Appearance
