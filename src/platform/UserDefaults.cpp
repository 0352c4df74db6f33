#include "platform/UserDefaults.h"

#include "app/Log.h"
#include "platform/ConfigFolders.h"

#include <QMutexLocker>

namespace {

QString standardFile()
{
    return ConfigFolders::user() + QStringLiteral("/quillmote/notifier.conf");
}

} // namespace

UserDefaults &UserDefaults::standard()
{
    static UserDefaults defaults;
    return defaults;
}

UserDefaults::UserDefaults()
{
    reopen();
}

void UserDefaults::reopen(const QString &file)
{
    QMutexLocker lock(&m_mutex);
    m_settings = std::make_unique<QSettings>(file.isEmpty() ? standardFile() : file, QSettings::IniFormat);
}

QString UserDefaults::fileName() const
{
    QMutexLocker lock(&m_mutex);
    return m_settings->fileName();
}

QString UserDefaults::writeFailure(const QString &file)
{
    return QStringLiteral("cannot write ") + file + QStringLiteral(" — the change is not kept");
}

bool UserDefaults::contains(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    return m_settings->contains(key);
}

QVariant UserDefaults::value(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    return m_settings->value(key);
}

bool UserDefaults::setValue(const QString &key, const QVariant &value)
{
    QMutexLocker lock(&m_mutex);
    renewAfterFailure();
    const std::optional<QVariant> stored = storedValue(key);
    m_settings->setValue(key, value);
    return commit(key, stored);
}

bool UserDefaults::remove(const QString &key)
{
    QMutexLocker lock(&m_mutex);
    renewAfterFailure();
    const std::optional<QVariant> stored = storedValue(key);
    m_settings->remove(key);
    return commit(key, stored);
}

std::optional<QVariant> UserDefaults::storedValue(const QString &key) const
{
    if (!m_settings->contains(key))
        return std::nullopt;
    return m_settings->value(key);
}

void UserDefaults::renewAfterFailure()
{
    // A QSettings keeps the first error it met for good; a new one over the same file starts clean, so
    // the next write can tell whether it reached the file.
    if (m_settings->status() != QSettings::AccessError)
        return;
    const QString file = m_settings->fileName();
    m_settings.reset();
    m_settings = std::make_unique<QSettings>(file, QSettings::IniFormat);
}

bool UserDefaults::commit(const QString &key, const std::optional<QVariant> &stored)
{
    m_settings->sync();
    if (m_settings->status() != QSettings::AccessError)
        return true;
    // The file keeps its old content (QSettings replaces it whole or not at all), but QSettings keeps the
    // change in memory and would show it until the next start: put the stored value back.
    Log::lifecycle().error(QStringLiteral("settings: ") + writeFailure(m_settings->fileName()));
    if (stored)
        m_settings->setValue(key, *stored);
    else
        m_settings->remove(key);
    return false;
}
