#pragma once

class QUrl;

namespace kit {

// True for an https address with a host: the only kind of address the kit's links hand
// to the desktop, so that no link can start a program or open a local file.
bool isWebAddress(const QUrl &url);

// Opens a web address in the system's default browser; anything else is not opened.
// False when the address was refused or the desktop could not open it.
bool openWebAddress(const QUrl &url);

} // namespace kit
