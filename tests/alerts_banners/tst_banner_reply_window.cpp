/*
 * Drives the reply window through its field and button and watches two outcomes: the submitted
 * signal and the deletion of the window. A QPointer turns null once the window is gone, and the
 * tests poll for that because deletion may come after the event that closes it. The text check
 * needs neither, so its window is a local that is not shown.
 */
#include "alerts/BannerReplyWindow.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

class BannerReplyWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void looksLikeTheBanner();
    void submit_data();
    void submit();
    void escapeClosesWithoutSending();
};

void BannerReplyWindowTest::looksLikeTheBanner()
{
    BannerReplyWindow window(QStringLiteral("<b>Bob</b>"));
    // Markup in the name must reach the title as plain characters.
    QCOMPARE(window.windowTitle(), QStringLiteral("回复 <b>Bob</b>"));
    QCOMPARE(window.field()->placeholderText(), QStringLiteral("输入回复…"));
    QCOMPARE(window.sendButton()->text(), QStringLiteral("发送"));
}

void BannerReplyWindowTest::submit_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("byReturn");
    QTest::newRow("button, spaces kept") << QStringLiteral("  hi there ") << false;
    QTest::newRow("return key") << QStringLiteral("好的") << true;
    QTest::newRow("empty text is handed on") << QString() << false;
}

void BannerReplyWindowTest::submit()
{
    QFETCH(QString, typed);
    QFETCH(bool, byReturn);
    // On the heap because the window deletes itself after closing; a local would be destroyed a
    // second time at the end of the scope.
    QPointer<BannerReplyWindow> window = new BannerReplyWindow(QStringLiteral("Bob"));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QSignalSpy submitted(window.data(), &BannerReplyWindow::submitted);
    window->field()->setText(typed);
    if (byReturn)
        QTest::keyClick(window->field(), Qt::Key_Return);
    else
        window->sendButton()->click();
    // One signal is expected in every row, the empty text included.
    QCOMPARE(submitted.size(), 1);
    QCOMPARE(submitted.at(0).at(0).toString(), typed);
    QTRY_VERIFY(window.isNull());
}

void BannerReplyWindowTest::escapeClosesWithoutSending()
{
    QPointer<BannerReplyWindow> window = new BannerReplyWindow(QStringLiteral("Bob"));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QSignalSpy submitted(window.data(), &BannerReplyWindow::submitted);
    QTest::keyClicks(window->field(), QStringLiteral("draft"));
    QTest::keyClick(window->field(), Qt::Key_Escape);
    QTRY_VERIFY(window.isNull());
    // Read after the window is gone, so a signal sent while closing would count too; the spy keeps
    // its list without the sender.
    QCOMPARE(submitted.size(), 0);
}

QTEST_MAIN(BannerReplyWindowTest)
#include "tst_banner_reply_window.moc"
