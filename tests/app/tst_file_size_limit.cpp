// The built notifier under a file size limit (RLIMIT_FSIZE): writes past it fail and are reported, the
// process goes on.
#include "support/NotifierProcess.h"

#include <QFileInfo>
#include <QTest>

class FileSizeLimitTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void launchesAndQuitsWhenNoFileMayGrow();
};

void FileSizeLimitTest::launchesAndQuitsWhenNoFileMayGrow()
{
    NotifierProcess notifier;
    notifier.limitFileSize(0);
    QVERIFY2(notifier.launch(), qPrintable(notifier.log()));
    // The autostart entry cannot be written: no empty one takes its place and passes for registered.
    QVERIFY2(notifier.log().contains(QStringLiteral("[lifecycle] error: login-item: register failed: ")),
             qPrintable(notifier.log()));
    QVERIFY(!QFileInfo::exists(notifier.environment().value(QStringLiteral("XDG_CONFIG_HOME")) +
                               QStringLiteral("/autostart/com.quillmote.Notifier.desktop")));
    QCOMPARE(notifier.stop().exitCode, 0);
}

QTEST_GUILESS_MAIN(FileSizeLimitTest)
#include "tst_file_size_limit.moc"
