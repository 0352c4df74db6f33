#pragma once

#include <QMutex>
#include <QSettings>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

// The per-user key-value store: $XDG_CONFIG_HOME/quillmote/notifier.conf, INI format, section [General].
// Safe to use from any thread; every write reaches the file at once, or is logged and undone.
class UserDefaults {
public:
    static UserDefaults &standard();

    bool contains(const QString &key) const;
    QVariant value(const QString &key) const;
    // False when the file could not be written: the store then holds its stored value again.
    bool setValue(const QString &key, const QVariant &value);
    bool remove(const QString &key);

    // Re-opens the store at its standard place, reading the environment afresh (tests that change
    // XDG_CONFIG_HOME call this), or at `file` when given.
    void reopen(const QString &file = {});
    QString fileName() const;
    // What a write that did not reach `file` tells: "cannot write …".
    static QString writeFailure(const QString &file);

private:
    UserDefaults();
    std::optional<QVariant> storedValue(const QString &key) const;
    void renewAfterFailure();
    // Writes the change of `key` to the file; on failure logs it and gives the key its `stored` value again.
    bool commit(const QString &key, const std::optional<QVariant> &stored);
    mutable QMutex m_mutex;
    std::unique_ptr<QSettings> m_settings;
};
