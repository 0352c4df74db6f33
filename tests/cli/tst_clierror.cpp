/*
 * Checks the texts that CLIError gives for errors built through its factory functions. The table
 * rows pair an error with the exact string expected, so a change of wording, trimming or cut-off
 * length fails a named row. A separate test compares what() with description().
 */
#include "cli/CLIError.h"

#include <QTest>

class CLIErrorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void description_data();
    void description();
    void whatIsTheDescription();
};

void CLIErrorTest::description_data()
{
    QTest::addColumn<CLIError>("error");
    QTest::addColumn<QString>("text");

    QTest::newRow("not found") << CLIError::binaryNotFound({QStringLiteral("QUILLMOTE_BIN=/x"),
                                                            QStringLiteral("PATH(quillmote)"),
                                                            QStringLiteral("node(not found)")})
                               << QStringLiteral("找不到 quillmote CLI（已尝试：QUILLMOTE_BIN=/x, PATH(quillmote), "
                                                 "node(not found)）。请确认已安装或设置 QUILLMOTE_BIN。");
    // Trimming covers Unicode white space such as U+3000 and U+2028, not just ASCII; the spaces
    // inside the text stay.
    QTest::newRow("exit with error text")
        << CLIError::nonZeroExit(1, QStringLiteral("\n  error: peer unknown \u3000\u2028\n"))
        << QStringLiteral("error: peer unknown");
    // Nothing is left after trimming, so the sentence with the exit code takes over.
    QTest::newRow("exit with blank error")
        << CLIError::nonZeroExit(2, QStringLiteral(" \r\n\u0085\u2029")) << QStringLiteral("quillmote 退出码 2。");
    QTest::newRow("exit by signal") << CLIError::nonZeroExit(9, QString()) << QStringLiteral("quillmote 退出码 9。");
    QTest::newRow("malformed empty") << CLIError::malformedOutput(QString())
                                     << QStringLiteral("无法解析 quillmote 输出：");
    // Unlike error text, malformed output is quoted untrimmed.
    QTest::newRow("malformed blank") << CLIError::malformedOutput(QStringLiteral("\n \n"))
                                     << QStringLiteral("无法解析 quillmote 输出：\n \n");
    QTest::newRow("malformed long") << CLIError::malformedOutput(QString(250, u'x'))
                                    << QStringLiteral("无法解析 quillmote 输出：") + QString(200, u'x');
    // 200 user-perceived characters, each of two or more code points, none split.
    const QString accented = QStringLiteral("e\u0301");
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    // 199 accented letters and the family make 200 clusters, and the last letter is the 201st and
    // is dropped. The kept part has 199 * 2 + 8 = 406 UTF-16 units, so a cut by units would end
    // far too early.
    QTest::newRow("malformed clusters") << CLIError::malformedOutput(accented.repeated(199) + family + accented)
                                        << QStringLiteral("无法解析 quillmote 输出：") + accented.repeated(199) +
                                               family;
    QTest::newRow("spawn failed") << CLIError::spawnFailed(QStringLiteral("Permission denied"))
                                  << QStringLiteral("无法启动 quillmote：Permission denied");
}

void CLIErrorTest::description()
{
    QFETCH(CLIError, error);
    QFETCH(QString, text);
    QCOMPARE(error.description(), text);
}

void CLIErrorTest::whatIsTheDescription()
{
    // Non-ASCII text shows that what() is encoded as UTF-8.
    const CLIError error = CLIError::spawnFailed(QStringLiteral("没有那个文件"));
    QCOMPARE(QString::fromUtf8(error.what()), error.description());
}

QTEST_GUILESS_MAIN(CLIErrorTest)
#include "tst_clierror.moc"
