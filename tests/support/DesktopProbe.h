#pragma once

#include "support/TestSupport.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// Drives the real notifier from outside, as a desktop would: starts it, and looks at its X windows.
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
    return run(QStringLiteral("xdotool"),
               {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--classname"),
                QStringLiteral("quillmote-notifier")});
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

// Starts the notifier with its socket in `home`; its log goes to this test's standard error.
inline std::unique_ptr<QProcess> startNotifier(const QTemporaryDir &home)
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUILLMOTE_HOME"), home.path());
    process->setProcessEnvironment(environment);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(TestSupport::notifierBinary(), {});
    return process;
}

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
