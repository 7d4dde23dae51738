#pragma once

class QAbstractScrollArea;

namespace kit::internal {

// Gives the area's scroll bars the kit's look: no arrows, a thin rounded handle that
// widens under the mouse, colours from the theme in force.
void styleScrollBars(QAbstractScrollArea *area);

} // namespace kit::internal
