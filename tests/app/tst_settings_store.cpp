/*
 * Checks the boolean settings on top of UserDefaults: their storage names and defaults, reading
 * and writing, and what remains after a failed write. All tests share one temporary directory and
 * the single UserDefaults::standard() object, so init resets both before each test. Several checks
 * pass a fallback opposite to the stored value, which shows that the answer came from storage and
 * not from the fallback. Two tests also read the file directly to see what has reached the disk.
 */
#include "app/Log.h"
#include "app/SettingsStore.h"
#include "platform/UserDefaults.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using SettingsStore::Key;
// Lets the enum be used as a column type in the test data.
Q_DECLARE_METATYPE(SettingsStore::Key)

class SettingsStoreTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void keys_data();
    void keys();
    void unwrittenKeysGiveTheDefault();
    void setAndToggleWriteAtOnce();
    void rawValueLookup_data();
    void rawValueLookup();
    void failedWriteKeepsTheStoredValue();

private:
    QTemporaryDir m_dir;
};

void SettingsStoreTest::init()
{
    // The file goes first and the store is reopened after that, so it starts without values from
    // the previous test.
    QFile::remove(m_dir.filePath(QStringLiteral("notifier.conf")));
    UserDefaults::standard().reopen(m_dir.filePath(QStringLiteral("notifier.conf")));
}

void SettingsStoreTest::keys_data()
{
    QTest::addColumn<Key>("key");
    QTest::addColumn<QString>("storageKey");
    QTest::addColumn<bool>("defaultValue");
    QTest::newRow("commNotifications") << Key::commNotifications << QStringLiteral("quillmote.commNotificationsEnabled")
                                       << true;
    QTest::newRow("urgencyMapping") << Key::urgencyMapping << QStringLiteral("quillmote.urgencyMappingEnabled") << true;
    QTest::newRow("focusFilter") << Key::focusFilter << QStringLiteral("quillmote.focusFilterEnabled") << false;
    QTest::newRow("biometricGate") << Key::biometricGate << QStringLiteral("quillmote.biometricGateEnabled") << false;
    QTest::newRow("sound") << Key::sound << QStringLiteral("quillmote.soundEnabled") << true;
    // The one key here without the "quillmote." prefix. The names are those found in stored files,
    // so changing one would orphan the saved value.
    QTest::newRow("quietWhenFocused") << Key::quietWhenFocused << QStringLiteral("quietWhenTerminalFocused") << false;
}

void SettingsStoreTest::keys()
{
    QFETCH(Key, key);
    QFETCH(QString, storageKey);
    QFETCH(bool, defaultValue);
    QCOMPARE(SettingsStore::rawValue(key), storageKey);
    QCOMPARE(SettingsStore::defaultValue(key), defaultValue);
    QCOMPARE(SettingsStore::keyFromRawValue(storageKey), std::optional(key));
    // Catches a key that has a name and a default but was left out of allKeys.
    QVERIFY(std::find(SettingsStore::allKeys.begin(), SettingsStore::allKeys.end(), key) !=
            SettingsStore::allKeys.end());
}

void SettingsStoreTest::unwrittenKeysGiveTheDefault()
{
    // With nothing stored, flag hands back the fallback given by the caller.
    QVERIFY(SettingsStore::flag(Key::sound, true));
    QVERIFY(!SettingsStore::flag(Key::quietWhenFocused, false));
    // Reading must not store the fallback as a side effect.
    QVERIFY(!UserDefaults::standard().contains(SettingsStore::rawValue(Key::sound)));
}

void SettingsStoreTest::setAndToggleWriteAtOnce()
{
    SettingsStore::set(Key::sound, false);
    QVERIFY(!SettingsStore::flag(Key::sound, true));

    // Nothing is stored yet, so the fallback true is what gets flipped, and the new value false is
    // returned. The second toggle flips the stored false to true; had it used the fallback again,
    // it would return false.
    QCOMPARE(SettingsStore::toggle(Key::commNotifications, true), false);
    QVERIFY(!SettingsStore::flag(Key::commNotifications, true));
    QCOMPARE(SettingsStore::toggle(Key::commNotifications, true), true);

    // Written through to the INI file as true/false under [General].
    QSettings file(m_dir.filePath(QStringLiteral("notifier.conf")), QSettings::IniFormat);
    // Read as raw bytes because the exact spelling in the file is checked, which a parsed value
    // would not show.
    QFile raw(file.fileName());
    QVERIFY(raw.open(QIODevice::ReadOnly));
    const QByteArray text = raw.readAll();
    QVERIFY2(text.contains("[General]"), text.constData());
    QVERIFY2(text.contains("quillmote.soundEnabled=false"), text.constData());
    QVERIFY2(text.contains("quillmote.commNotificationsEnabled=true"), text.constData());
}

void SettingsStoreTest::rawValueLookup_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<bool>("found");
    QTest::newRow("quiet key") << QStringLiteral("quietWhenTerminalFocused") << true;
    // Names match exactly, with case and prefix as written; near misses find nothing.
    QTest::newRow("other case") << QStringLiteral("QuietWhenTerminalFocused") << false;
    QTest::newRow("prefixed quiet") << QStringLiteral("quillmote.quietWhenTerminalFocused") << false;
    QTest::newRow("empty") << QString() << false;
    // A name with the usual prefix that is not one of the boolean settings.
    QTest::newRow("read marks") << QStringLiteral("quillmote.unread.lastReadMillis.v1") << false;
}

void SettingsStoreTest::rawValueLookup()
{
    QFETCH(QString, raw);
    QFETCH(bool, found);
    QCOMPARE(SettingsStore::keyFromRawValue(raw).has_value(), found);
}

void SettingsStoreTest::failedWriteKeepsTheStoredValue()
{
    QVERIFY(SettingsStore::set(Key::sound, false));
    const QString file = m_dir.filePath(QStringLiteral("notifier.conf"));
    QFile raw(file);
    QVERIFY(raw.open(QIODevice::ReadOnly));
    // Kept to compare byte for byte after the failed writes.
    const QByteArray stored = raw.readAll();
    raw.close();

    ScopedLogCapture capture;
    {
        // The limit holds until the end of this block, so the later reads and the final write run
        // without it.
        const TestSupport::ScopedFileSizeLimit fullDisk(1);
        QVERIFY(!SettingsStore::set(Key::sound, true));
        // A failed toggle returns the value still in force, false, not the true it tried to store.
        QCOMPARE(SettingsStore::toggle(Key::quietWhenFocused, false), false);
    }
    // The failed change must not linger in memory either: sound is still false, and the key that
    // was never stored is still absent.
    QVERIFY(!SettingsStore::flag(Key::sound, true));
    QVERIFY(!UserDefaults::standard().contains(SettingsStore::rawValue(Key::quietWhenFocused)));
    const LogEntry failure{QStringLiteral("lifecycle"), LogLevel::Error,
                           QStringLiteral("settings: cannot write ") + file +
                               QStringLiteral(" — the change is not kept")};
    // One entry for each failed attempt, so the toggle reports its failure just as set does.
    QCOMPARE(capture->entries(), (QList<LogEntry>{failure, failure}));
    QVERIFY(raw.open(QIODevice::ReadOnly));
    QCOMPARE(raw.readAll(), stored);

    // Once the disk has room again, writes go through.
    QVERIFY(SettingsStore::set(Key::sound, true));
    QVERIFY(SettingsStore::flag(Key::sound, false));
}

QTEST_GUILESS_MAIN(SettingsStoreTest)
#include "tst_settings_store.moc"
