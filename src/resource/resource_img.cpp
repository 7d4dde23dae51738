#include "resource/resource_img.h"

#include <QtCore/qglobal.h>

// The collection is compiled into this static library; the function rcc generates for it
// must be called by name, or the linker drops it.
static void initCollection()
{
    Q_INIT_RESOURCE(resource_img);
}

namespace resource_img {

void qInitResources()
{
    initCollection();
}

} // namespace resource_img
