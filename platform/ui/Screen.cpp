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
    // One page fills the frame, whatever its shape: a window narrower than the screen but wider
    // than high (a pad's window made smaller) shows the pages one at a time too.
    if (orientation == 1 || orientation == 2)
        return frame;
    return {std::max(frame.width(), frame.height()) / 2, std::min(frame.width(), frame.height())};
}

double Screen::refreshInterval()
{
    const Window *window = Window::key();
    const QScreen *screen = window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const double rate = screen ? screen->refreshRate() : 0;
    return rate >= 1 && rate <= 1000 ? 1 / rate : 1.0 / 60;
}
