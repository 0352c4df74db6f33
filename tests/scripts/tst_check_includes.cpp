// scripts/check-includes over small source trees that hold one include each, and over the real tree.
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The exit code is -1 when the script did not start, ran over its time or crashed. That value
// equals neither 0 nor 1, so such a run fails the tests whichever result they expect.
struct Run {
    int exitCode;
    QString output;
};

Run checkIncludes(const QString &sourceDir, const QString &workingDir)
{
    QProcess process;
    process.setWorkingDirectory(workingDir);
    // Merging stderr into stdout lets the single readAll() below return both, so a failed check
    // can print whatever the script said.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(TestSupport::sourceDir() + QStringLiteral("/scripts/check-includes"), {sourceDir});
    if (!process.waitForFinished(30000))
        return {-1, QStringLiteral("did not finish")};
    // exitCode() means nothing after a crash, hence the look at exitStatus() first.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAll())};
}

void writeFile(const QString &path, const QByteArray &text)
{
    // Creates missing parent directories, which windows/Native needs because includeDirections()
    // makes the top-level areas only. The file is closed on return, so its text is on disk before
    // the script starts.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

} // namespace

class CheckIncludesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void includeDirections_data();
    void includeDirections();
    void realTreeKeepsItsLayers();
};

// Each row puts one include line into one file, given relative to src, and says whether the script
// must accept it.
void CheckIncludesTest::includeDirections_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("include");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("windows from alerts") << QStringLiteral("windows/View.cpp")
                                         << QByteArray("#include \"alerts/NotchPaint.h\"") << false;
    QTest::newRow("settings from alerts, angle brackets")
        << QStringLiteral("settings/Pane.h") << QByteArray("#include <alerts/NotchText.h>") << false;
    // From src/windows/Native the two steps up lead to src, so this names the same header as the
    // first row and must be refused too.
    QTest::newRow("windows from alerts, relative")
        << QStringLiteral("windows/Native/View.cpp") << QByteArray("#include \"../../alerts/NotchPaint.h\"") << false;
    QTest::newRow("windows from ui") << QStringLiteral("windows/View.cpp") << QByteArray("#include \"ui/Palette.h\"")
                                     << true;
    // The same include as the first row, but behind a comment marker, so finding the text anywhere
    // in a line is not enough to refuse it.
    QTest::newRow("commented out") << QStringLiteral("windows/View.cpp")
                                   << QByteArray("// #include \"alerts/NotchPaint.h\"") << true;
    QTest::newRow("alerts from windows") << QStringLiteral("alerts/Card.cpp")
                                         << QByteArray("#include \"windows/SharedUI.h\"") << true;
    QTest::newRow("platform from its log")
        << QStringLiteral("platform/Tray.cpp") << QByteArray("#include \"app/Log.h\"") << true;
    QTest::newRow("platform from common")
        << QStringLiteral("platform/Tray.cpp") << QByteArray("#include \"common/Text.h\"") << true;
    QTest::newRow("platform from ui") << QStringLiteral("platform/Tray.cpp") << QByteArray("#include \"ui/Icons.h\"")
                                      << true;
    // Together with the app/Log.h row this shows that app is judged by header for platform files,
    // not as a whole directory.
    QTest::newRow("platform from the controller")
        << QStringLiteral("platform/Tray.cpp") << QByteArray("#include \"app/AppController.h\"") << false;
    QTest::newRow("platform from state") << QStringLiteral("platform/Tray.h")
                                         << QByteArray("#include \"state/AppState.h\"") << false;
    QTest::newRow("ui from the design tokens")
        << QStringLiteral("ui/Text.cpp") << QByteArray("#include \"app/DesignSystem.h\"") << true;
    QTest::newRow("ui from windows") << QStringLiteral("ui/Text.cpp") << QByteArray("#include \"windows/SharedUI.h\"")
                                     << false;
    QTest::newRow("ui from settings") << QStringLiteral("ui/Text.h")
                                      << QByteArray("#include \"settings/SettingsForm.h\"") << false;
    QTest::newRow("ui from alerts") << QStringLiteral("ui/Text.h") << QByteArray("#include \"alerts/NotchText.h\"")
                                    << false;
    QTest::newRow("ui from the controller")
        << QStringLiteral("ui/Text.h") << QByteArray("#include \"app/AppController.h\"") << false;
    QTest::newRow("ui from Qt") << QStringLiteral("ui/Text.h") << QByteArray("#include <QWidget>") << true;
}

void CheckIncludesTest::includeDirections()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, include);
    QFETCH(bool, allowed);
    QTemporaryDir tree;
    QVERIFY(tree.isValid());
    const QString src = tree.filePath(QStringLiteral("src"));
    // Every area exists even when it stays empty, so the script sees the same set of directories
    // in each row.
    for (const QString &area :
         {QStringLiteral("alerts"), QStringLiteral("app"), QStringLiteral("common"), QStringLiteral("platform"),
          QStringLiteral("settings"), QStringLiteral("state"), QStringLiteral("ui"), QStringLiteral("windows")})
        QVERIFY(QDir().mkpath(src + u'/' + area));
    // Apart from this header, the included project headers are not created, so the script has to
    // judge those rows by the include text.
    writeFile(src + QStringLiteral("/alerts/NotchPaint.h"), "#pragma once\n");
    writeFile(src + u'/' + file, "#pragma once\n" + include + "\n");

    const Run run = checkIncludes(src, tree.path());
    QVERIFY2(run.exitCode == (allowed ? 0 : 1), qPrintable(run.output));
    if (!allowed)
        QVERIFY2(run.output.contains(QStringLiteral("src/") + file + QStringLiteral(":2: ")), qPrintable(run.output));
}

// Runs the same script on the project's own sources, where a single forbidden include makes the
// test fail with the script's output as its message.
void CheckIncludesTest::realTreeKeepsItsLayers()
{
    const Run run = checkIncludes(TestSupport::sourceDir() + QStringLiteral("/src"), TestSupport::sourceDir());
    QVERIFY2(run.exitCode == 0, qPrintable(run.output));
}

QTEST_GUILESS_MAIN(CheckIncludesTest)
#include "tst_check_includes.moc"
