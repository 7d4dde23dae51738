/*
 * Asks the desktop whether applications should be dark, through the registry on Windows and the
 * settings portal over D-Bus elsewhere. An empty result means no usable answer, so callers have to
 * choose a default themselves.
 */
#include "kit/internal/system_theme.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <QSettings>
#else
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#endif

namespace kit::internal {

std::optional<bool> systemPrefersDark()
{
#ifdef Q_OS_WIN
    const QSettings personalize(
        "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
        QSettings::NativeFormat);
    const QVariant light = personalize.value("AppsUseLightTheme");
    if (!light.isValid())
        return std::nullopt;
    // The value states a preference for light, so zero means dark.
    return light.toInt() == 0;
#else
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(
        "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
        "org.freedesktop.portal.Settings", "Read");
    call << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme");
    // This blocks the calling thread, so the wait is capped at 300 ms.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 300);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    // The answer is a variant that may itself wrap a variant; 1 means dark, 2 light.
    QVariant v = reply.arguments().constFirst();
    // For a uint 1 wrapped twice, two passes leave the plain number and the result is true.
    while (v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>())
        v = v.value<QDBusVariant>().variant();
    bool ok = false;
    const uint scheme = v.toUInt(&ok);
    // Zero expresses no preference, so it counts as no answer rather than as light.
    if (!ok || scheme == 0)
        return std::nullopt;
    return scheme == 1;
#endif
}

} // namespace kit::internal
