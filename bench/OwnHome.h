#pragma once

// The environment of a program that a bench starts as a desktop starts it, in a home of its own under
// `root`: its XDG folders and QUILLMOTE_HOME (made here) inside that home, its log on standard error.
#include <QDir>
#include <QProcessEnvironment>
#include <QString>

inline QProcessEnvironment ownHomeEnvironment(const QString &root)
{
    QDir(root).mkpath(QStringLiteral("home/.config"));
    QDir(root).mkpath(QStringLiteral("q"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), root + QStringLiteral("/home"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/home/.config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/home/.local/share"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/home/.cache"));
    environment.insert(QStringLiteral("QUILLMOTE_HOME"), root + QStringLiteral("/q"));
    environment.insert(QStringLiteral("QUILLMOTE_LOG_STDERR"), QStringLiteral("1"));
    environment.remove(QStringLiteral("QUILLMOTE_LOG_DEBUG"));
    return environment;
}
