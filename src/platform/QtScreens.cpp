#include "platform/QtScreens.h"

#include <QGuiApplication>
#include <QScreen>

std::unique_ptr<Screens> Screens::makeDesktop()
{
    return std::make_unique<QtScreens>();
}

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
