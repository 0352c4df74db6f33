// The built notifier's windows under a real X server, as xprop sees them: each carries the application's
// icon and the WM_CLASS that the desktop file names in StartupWMClass, so docks match them to it.
#include "support/DesktopProbe.h"
#include "support/NotifierProcess.h"

#include <QFile>
#include <QTest>

namespace {

// The value of a key in the desktop file's main group.
QString desktopEntryValue(const QString &path, const QString &key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    for (const QString &line : lines) {
        if (line.startsWith(u'[') && line != QStringLiteral("[Desktop Entry]"))
            break;
        if (line.startsWith(key + u'='))
            return line.mid(key.size() + 1);
    }
    return {};
}

} // namespace

class E2eWindowIdentityTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyWindowHasTheIconAndTheDesktopFilesClass();
};

void E2eWindowIdentityTest::everyWindowHasTheIconAndTheDesktopFilesClass()
{
    const QString wmClass =
        desktopEntryValue(QStringLiteral(QUILLMOTE_DATA_BUILD_DIR) + QStringLiteral("/com.quillmote.Notifier.desktop"),
                          QStringLiteral("StartupWMClass"));
    QCOMPARE(wmClass, QStringLiteral("quillmote-notifier"));

    NotifierProcess notifier;
    notifier.environment().insert(QStringLiteral("QUILLMOTE_OPEN_WINDOW"), QStringLiteral("1"));
    // The conversation window from the launch switch, the settings from the launcher's action.
    QVERIFY(notifier.start({QStringLiteral("--preferences")}));
    QStringList windows;
    QTRY_VERIFY2_WITH_TIMEOUT(
        [&] {
            windows = DesktopProbe::visibleWindows();
            return windows.size() >= 2;
        }(),
        qPrintable(windows.join(u' ')), 15000);

    for (const QString &window : windows) {
        const QStringList properties =
            DesktopProbe::run(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("WM_CLASS"),
                                                        QStringLiteral("_NET_WM_ICON"), QStringLiteral("WM_NAME")});
        const QString described = window + QStringLiteral(": ") + properties.join(QStringLiteral(" | ")).left(300);
        QVERIFY2(properties.contains(QStringLiteral("WM_CLASS(STRING) = \"quillmote-notifier\", \"") + wmClass + u'"'),
                 qPrintable(described));
        const bool hasIcon = std::any_of(properties.begin(), properties.end(), [](const QString &line) {
            return line.startsWith(QStringLiteral("_NET_WM_ICON(CARDINAL) = "));
        });
        QVERIFY2(hasIcon, qPrintable(described));
    }
}

QTEST_GUILESS_MAIN(E2eWindowIdentityTest)
#include "tst_e2e_window_identity.moc"
