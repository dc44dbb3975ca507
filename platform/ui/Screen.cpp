#include "platform/ui/Screen.h"

#include "platform/core/DeviceProfile.h"
#include "platform/ui/Window.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

double Screen::longerSide()
{
    const auto &profile = DeviceProfile::current();
    return std::max(profile.width(), profile.height());
}

double Screen::shorterSide()
{
    const auto &profile = DeviceProfile::current();
    return std::min(profile.width(), profile.height());
}

QSizeF Screen::bounds()
{
    if (const Window *window = Window::key())
        return window->size();
    return {shorterSide(), longerSide()};
}

QSizeF Screen::applicationFrameSize()
{
    const QSizeF screen = bounds();
    return {screen.width(), screen.height() - statusBarHeight};
}

QSizeF Screen::pageSize(int orientation)
{
    const QSizeF frame = applicationFrameSize();
    const double shorter = std::min(frame.width(), frame.height());
    const double longer = std::max(frame.width(), frame.height());
    if (orientation == 1 || orientation == 2)
        return {shorter, longer};
    return {longer / 2, shorter};
}

double Screen::refreshInterval()
{
    const Window *window = Window::key();
    const QScreen *screen = window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const double rate = screen ? screen->refreshRate() : 0;
    return rate >= 1 && rate <= 1000 ? 1 / rate : 1.0 / 60;
}
