#pragma once

class QMenu;

namespace kit::internal {

// Gives a standard context menu (of a line edit or a text editor) the kit's colours for the
// theme in force. Its own sheet also overrides an ancestor's background rule, under which
// the menu came up as an empty, see-through box.
void styleMenu(QMenu *menu);

} // namespace kit::internal
