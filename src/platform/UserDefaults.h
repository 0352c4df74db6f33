#pragma once

#include <QMutex>
#include <QSettings>
#include <QString>
#include <QVariant>

#include <memory>

// The per-user key-value store: $XDG_CONFIG_HOME/quillmote/notifier.conf, INI format, section [General].
// Safe to use from any thread; every write reaches the file at once.
class UserDefaults {
public:
    static UserDefaults &standard();

    bool contains(const QString &key) const;
    QVariant value(const QString &key) const;
    void setValue(const QString &key, const QVariant &value);
    void remove(const QString &key);

    // Re-opens the store at its standard place, reading the environment afresh (tests that change
    // XDG_CONFIG_HOME call this), or at `file` when given.
    void reopen(const QString &file = {});
    QString fileName() const;

private:
    UserDefaults();
    mutable QMutex m_mutex;
    std::unique_ptr<QSettings> m_settings;
};
