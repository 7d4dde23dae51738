#pragma once

namespace resource_img {

// Registers the compiled pictures and style sheets under ":/". Called once at start-up,
// before the settings store and any window.
void qInitResources();

} // namespace resource_img
