#include "platform/LoginItem.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace LoginItem {

QString autostartFile()
{
    QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (configHome.isEmpty() || !QDir::isAbsolutePath(configHome))
        configHome = QDir::homePath() + QStringLiteral("/.config");
    return configHome + QStringLiteral("/autostart/com.quillmote.Notifier.desktop");
}

Status status() { return QFileInfo::exists(autostartFile()) ? Status::registered : Status::notRegistered; }

QString execValue(const QString &executable)
{
    // Desktop entry quoting: reserved characters need double quotes, inside which ", `, $ and \ are
    // escaped; a literal % is always doubled.
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QString escaped = executable;
    escaped.replace(u'%', QStringLiteral("%%"));
    bool needsQuotes = false;
    for (const QChar c : escaped)
        needsQuotes = needsQuotes || reserved.contains(c);
    if (!needsQuotes)
        return escaped;
    QString quoted;
    for (const QChar c : escaped) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    return u'"' + quoted + u'"';
}

RegisterResult registerApp(const QString &executable)
{
    const QString path = autostartFile();
    if (!QDir().mkpath(QFileInfo(path).path()))
        return {false, QStringLiteral("cannot create %1").arg(QFileInfo(path).path())};
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {false, file.errorString()};
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=Quillmote Notifier\n"
                                         "Comment=Desktop notifications for the Quillmote command-line tool\n"
                                         "Exec=%1\n"
                                         "Icon=com.quillmote.Notifier\n"
                                         "Terminal=false\n"
                                         "NoDisplay=true\n"
                                         "X-GNOME-Autostart-enabled=true\n")
                              .arg(execValue(executable));
    file.write(entry.toUtf8());
    if (!file.commit())
        return {false, file.errorString()};
    return {true, {}};
}

} // namespace LoginItem
