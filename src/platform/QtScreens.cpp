/*
 * Answers questions about the attached screens from Qt's present screen list and keeps nothing
 * between calls. Screens are turned into ScreenInfo by describe(), and a lookup that finds none
 * returns an empty optional. The active window's screen is found by taking the window's frame from
 * X11 and comparing it with the screens in device pixels.
 */
#include "platform/QtScreens.h"

#include "platform/X11.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

ScreenInfo QtScreens::describe(const QScreen &screen)
{
    ScreenInfo info;
    info.frame = screen.geometry();
    info.available = screen.availableGeometry();
    return info;
}

QList<ScreenInfo> QtScreens::screens() const
{
    QList<ScreenInfo> result;
    for (const QScreen *screen : QGuiApplication::screens())
        result.append(describe(*screen));
    return result;
}

std::optional<ScreenInfo> QtScreens::primary() const
{
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        return describe(*screen);
    return std::nullopt;
}

const QScreen *QtScreens::holdingMost(const QRect &frame)
{
    const QScreen *best = nullptr;
    qint64 bestArea = 0;
    for (const QScreen *screen : QGuiApplication::screens()) {
        // A screen's top left corner is the same in Qt's coordinates and in device pixels.
        const QRect device(screen->geometry().topLeft(), screen->geometry().size() * screen->devicePixelRatio());
        const QRect common = device.intersected(frame);
        const qint64 area = common.isEmpty() ? 0 : qint64(common.width()) * common.height();
        // A frame 1000 wide at x = 1500, over two 1920-wide screens side by side at ratio 1,
        // shares 420 columns with the first and 580 with the second, so the second wins. On a tie
        // the earlier screen stays.
        if (area > bestArea) {
            best = screen;
            bestArea = area;
        }
    }
    return best;
}

std::optional<ScreenInfo> QtScreens::withActiveWindow() const
{
    const std::optional<QRect> frame = X11::frame(X11::activeWindow());
    if (!frame)
        return std::nullopt;
    if (const QScreen *screen = holdingMost(*frame))
        return describe(*screen);
    return std::nullopt;
}

std::optional<ScreenInfo> QtScreens::underPointer() const
{
    if (const QScreen *screen = QGuiApplication::screenAt(QCursor::pos()))
        return describe(*screen);
    return std::nullopt;
}
