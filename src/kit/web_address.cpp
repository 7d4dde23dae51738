/*
 * Checks a link before handing it to the desktop; QUrl lowercases schemes, so "HTTPS" matches too.
 */
#include "kit/web_address.h"

#include <QDesktopServices>
#include <QUrl>

namespace kit {

bool isWebAddress(const QUrl &url)
{
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

bool openWebAddress(const QUrl &url)
{
    return isWebAddress(url) && QDesktopServices::openUrl(url);
}

} // namespace kit
