/*
 * Asks the freedesktop screen saver on the session bus to stay off, and keeps the cookie that
 * Inhibit returns so it can be passed to UnInhibit. Repeated calls with the same value are
 * ignored, so the bus is called only on a change. A failure to inhibit is logged once for each
 * inhibitor.
 */
#include "platform/services/ScreenSaverInhibitor.h"

#include "platform/core/Log.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <utility>

namespace {

// A short timeout: a bus without the service answers at once, a hung one must not hold the
// screen that asked.
constexpr int callTimeoutMs = 1000;

QDBusMessage callScreenSaver(const QString &method, const QVariantList &arguments)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return QDBusMessage::createError(QDBusError::Disconnected, "No session bus");
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                                                       "org.freedesktop.ScreenSaver", method);
    call.setArguments(arguments);
    // Blocks the calling thread for at most one second.
    return bus.call(call, QDBus::Block, callTimeoutMs);
}

} // namespace

void ScreenSaverInhibitor::setInhibited(bool inhibited)
{
    if (inhibited == inhibited_)
        return;
    // The new value is kept even when the call fails, so asking to inhibit again does not retry.
    inhibited_ = inhibited;
    if (!inhibited) {
        // When Inhibit failed there is no cookie, and no UnInhibit is sent.
        if (cookie_)
            callScreenSaver("UnInhibit", {*cookie_});
        cookie_.reset();
        return;
    }
    const QDBusMessage reply =
        callScreenSaver("Inhibit", {QCoreApplication::applicationName(), QStringLiteral("The app keeps the screen on")});
    // The cookie is the reply's first argument, read as an unsigned integer.
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
        cookie_ = reply.arguments().constFirst().toUInt();
    else if (!std::exchange(refusalLogged_, true))
        Log::write("Screen saver not inhibited: %@", {reply.errorMessage().toStdString()});
}
