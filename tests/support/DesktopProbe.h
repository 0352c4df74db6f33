#pragma once

#include <QProcess>
#include <QStringList>
#include <QVariantMap>

// Looks at the real notifier from outside, as a desktop would: its X windows.
namespace DesktopProbe {

// Output lines of a tool run to its end (xdotool, xwininfo); empty when it fails.
inline QStringList run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

// The notifier's mapped windows (tray icon, menus, windows).
inline QStringList visibleWindows()
{
    return run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                           QStringLiteral("--classname"), QStringLiteral("quillmote-notifier")});
}

// "X", "Y", "WIDTH", "HEIGHT" of a window, in screen coordinates.
inline QVariantMap geometry(const QString &window)
{
    QVariantMap result;
    const QStringList lines =
        run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window});
    for (const QString &line : lines)
        result.insert(line.section(u'=', 0, 0), line.section(u'=', 1).toInt());
    return result;
}

// Ends a helper process (a tray, a watcher): politely first.
inline void stop(QProcess *process)
{
    if (!process || process->state() == QProcess::NotRunning)
        return;
    process->terminate();
    if (!process->waitForFinished(5000)) {
        process->kill();
        process->waitForFinished(5000);
    }
}

} // namespace DesktopProbe
