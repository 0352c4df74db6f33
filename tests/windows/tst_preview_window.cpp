// The preview window over the built-in sample: its conversations and detail column, its opening and
// closing, and that it reads and writes nothing of the live window.
#include "app/Log.h"
#include "common/Scheduler.h"
#include "platform/ActivationPolicy.h"
#include "platform/UserDefaults.h"
#include "state/AppState.h"
#include "state/Format.h"
#include "support/LogCapture.h"
#include "support/ScopedFormatEnvironment.h"
#include "support/TestSupport.h"
#include "support/VirtualScheduler.h"
#include "windows/MainWindowView.h"
#include "windows/Native/NativeChatModel.h"
#include "windows/Native/NativeConversationView.h"
#include "windows/Native/NativePreviewMainView.h"
#include "windows/Native/NativePreviewWindowController.h"
#include "windows/Native/NativeProfileView.h"
#include "windows/Native/NativeSidebarView.h"
#include "windows/Native/NativeSplitView.h"

#include <QAbstractButton>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTcpServer>
#include <QTest>

class PreviewWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void opensOnTheSampleWithTheNewestConversation();
    void detailFollowsTheModelOnly();
    void offlineLiveClientDoesNotShow();
    void closingHidesAndKeepsTheApplicationRegular();
    void aNewDayRefreshesTheTimes();

private:
    NativeSplitView &split() const { return *m_controller->mainView()->splitView(); }

    std::unique_ptr<NativePreviewWindowController> m_controller;
};

void PreviewWindowTest::initTestCase()
{
    UserDefaults::standard().remove(QString::fromLatin1(UnreadTracker::storageKey));
    m_controller = std::make_unique<NativePreviewWindowController>();
}

void PreviewWindowTest::opensOnTheSampleWithTheNewestConversation()
{
    QWidget &window = *m_controller->window();
    QVERIFY(!window.isVisible());
    QCOMPARE(window.windowTitle(), QStringLiteral("Quillmote — Native Preview"));
    QCOMPARE(window.size(), QSize(1000, 660));
    QCOMPARE(window.minimumSize(), QSize(860, 520));

    ScopedLogCapture log;
    m_controller->open();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(ActivationPolicy::current(), ActivationPolicy::Policy::regular);
    QCOMPARE(log->messages(QStringLiteral("native-preview")),
             QStringList{QStringLiteral("native-preview: window opened with sample data")});

    QStringList peers;
    for (const NativeSessionRow &row : split().sidebar()->rows()) {
        peers << row.peer;
        QCOMPARE(row.unread, 0); // the preview shows no unread counts
    }
    QCOMPARE(peers,
             (QStringList{QStringLiteral("kestle"), QStringLiteral("team-aurora"), QStringLiteral("svc-power")}));
    QCOMPARE(split().sidebar()->ownHandle(), QStringLiteral("zembro"));
    const auto *conversation = qobject_cast<const NativeConversationView *>(split().detail());
    QVERIFY(conversation);
    QCOMPARE(conversation->peer(), QStringLiteral("kestle"));
    QCOMPARE(conversation->lastMessageID(), std::optional(QStringLiteral("m-kestle-5")));
    QVERIFY(window.grab().save(TestSupport::artifactsDir() + QStringLiteral("/preview-window.png")));
}

void PreviewWindowTest::detailFollowsTheModelOnly()
{
    NativeChatModel &model = m_controller->model();
    QTest::mouseClick(split().profileButton(), Qt::LeftButton);
    QCOMPARE(model.route(), std::optional(NativeRoute::profile()));
    const auto *profile = qobject_cast<const NativeProfileView *>(split().detail());
    QVERIFY(profile);
    QCOMPARE(profile->shown().me->handle, QStringLiteral("zembro"));
    QCOMPARE(profile->shown().pending.size(), 1);
    QTRY_VERIFY(profile->isVisible());
    // The form settles at the column's width, without a scroll bar for a sample that fits.
    const auto *form = profile->findChild<QScrollArea *>();
    QTRY_COMPARE(form->widget()->width(), form->viewport()->width());
    QVERIFY(!form->verticalScrollBar()->isVisible());
    QVERIFY(m_controller->window()->grab().save(TestSupport::artifactsDir() +
                                                QStringLiteral("/preview-window-profile.png")));

    model.setRoute(NativeRoute::conversation(QStringLiteral("team-aurora")));
    QCOMPARE(qobject_cast<NativeConversationView *>(split().detail())->peer(), QStringLiteral("team-aurora"));

    // The live side is never touched: its client stays idle and no read mark is written.
    QVERIFY(!AppState::_preview().client().isStarted());
    QVERIFY(!AppState::_preview().selection());
    QVERIFY(!UserDefaults::standard().contains(QString::fromLatin1(UnreadTracker::storageKey)));
}

void PreviewWindowTest::offlineLiveClientDoesNotShow()
{
    // Nothing answers on a port just freed: the shared client goes offline.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    qputenv("QUILLMOTE_WEB_PORT", QByteArray::number(probe.serverPort()));
    probe.close();
    AppState::shared().client().start();
    QTRY_COMPARE(AppState::shared().client().connection(), StateClient::Connection::offline);
    QCoreApplication::processEvents();
    QVERIFY(m_controller->window()->findChildren<ServerOfflineView *>().isEmpty());
    QVERIFY(split().isVisible());
}

void PreviewWindowTest::closingHidesAndKeepsTheApplicationRegular()
{
    QWidget *window = m_controller->window();
    ScopedLogCapture log;
    QVERIFY(window->close());
    QCoreApplication::processEvents();
    QVERIFY(!window->isVisible());
    QCOMPARE(m_controller->window(), window); // kept, not released
    QCOMPARE(ActivationPolicy::current(), ActivationPolicy::Policy::regular);
    // Closing says nothing (the shared state client of an earlier case may still be logging its polls).
    QVERIFY(log->messages(Log::nativePreview().category()).isEmpty());
    QVERIFY(log->messages(Log::mainwindow().category()).isEmpty());
}

// Left open past midnight, the sidebar's times and the day headers follow the date without a click.
void PreviewWindowTest::aNewDayRefreshesTheTimes()
{
    ScopedVirtualTime time;
    const QDateTime now = QDateTime::currentDateTime();
    // The sample's newest messages are minutes old: just after midnight they are yesterday's already.
    if (now.time() < QTime(0, 10))
        QSKIP("the sample has no message of today yet");
    std::optional<ScopedFormatEnvironment> clock(std::in_place, Format::Environment{now, {}, {}});
    NativePreviewWindowController controller;
    controller.window()->show();
    QVERIFY(QTest::qWaitForWindowExposed(controller.window()));
    const NativeSidebarView &sidebar = *controller.mainView()->splitView()->sidebar();
    const auto times = [&] {
        QStringList shown;
        for (const NativeSessionRow &row : sidebar.rows())
            shown << row.timeLabel;
        return shown;
    };
    const auto headers = [&] {
        QStringList shown;
        for (const QLabel *label : controller.window()->findChildren<QLabel *>())
            if (label->isVisible() &&
                (label->text() == QStringLiteral("今天") || label->text() == QStringLiteral("昨天")))
                shown << label->text();
        return shown;
    };
    const QStringList today = times();
    QVERIFY(today.join(u' ').contains(u':')); // the newest messages are of today: hours and minutes
    QVERIFY(headers().contains(QStringLiteral("今天")));

    const qint64 untilMidnight = now.msecsTo(QDateTime(now.date().addDays(1), QTime(0, 0)));
    clock.emplace(Format::Environment{now.addMSecs(untilMidnight + 1500), {}, {}});
    (*time).advance(Scheduler::Duration(untilMidnight - 1000));
    QCOMPARE(times(), today); // not yet
    (*time).advance(Scheduler::Duration(2500));
    QVERIFY2(times() != today, qPrintable(times().join(u' ')));
    QVERIFY(!headers().contains(QStringLiteral("今天")));
    QVERIFY(headers().contains(QStringLiteral("昨天")));
}

QTEST_MAIN(PreviewWindowTest)
#include "tst_preview_window.moc"
