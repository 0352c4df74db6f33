#include "NotificationServerFixture.h"

#include "support/NotifierProcess.h"
#include "support/TestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

// The executable from socket to banner and back: a notify frame becomes a Notify call, and a reply typed
// into that banner comes back to the tool as a reply frame.
class BannerEndToEndTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void notifyFrameBecomesBannerAndReplyComesBack_data();
    void notifyFrameBecomesBannerAndReplyComesBack();
};

void BannerEndToEndTest::notifyFrameBecomesBannerAndReplyComesBack_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("msgId");
    QTest::addColumn<QString>("summary");
    QTest::newRow("with msgId") << QByteArray(
                                       R"({"type":"notify","sender":"bob","title":"Bob","body":"hi","msgId":"m1"})")
                                << QStringLiteral("m1") << QStringLiteral("Bob");
    // This row has no title either, so the summary falls back to "@" and the sender.
    QTest::newRow("without msgId: empty key")
        << QByteArray(R"({"type":"notify","sender":"bob","body":"hi"})") << QString() << QStringLiteral("@bob");
}

void BannerEndToEndTest::notifyFrameBecomesBannerAndReplyComesBack()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, msgId);
    NotificationServerFixture server;
    QVERIFY(server.start({QStringLiteral("--capabilities"), QStringLiteral("actions,inline-reply")}));

    NotifierProcess notifier;
    QVERIFY(notifier.start());

    TestSupport::UnixClient client;
    const QString socketPath = notifier.socketPath();
    // The socket may not accept connections right after the start, so connecting is retried.
    QVERIFY(QTest::qWaitFor([&] { return client.connectTo(socketPath); }));
    QTRY_VERIFY(notifier.log().contains(QStringLiteral("[notify] info: notifications: authorization granted")));
    QVERIFY(client.send(line + '\n'));

    QTRY_COMPARE(server.calls().size(), 1);
    const QJsonObject call = server.calls().at(0).toObject();
    QTEST(call.value(QStringLiteral("summary")).toString(), "summary");
    // The outer spaces show that the text comes back untrimmed, and "secret" is the word the log
    // is searched for below.
    server.reply(static_cast<uint>(call.value(QStringLiteral("id")).toInt()), QStringLiteral(" secret yes "));

    const auto answer = client.readLine(std::chrono::seconds(5));
    QVERIFY(answer.has_value());
    const QJsonObject reply = QJsonDocument::fromJson(*answer).object();
    QCOMPARE(reply.value(QStringLiteral("type")).toString(), QStringLiteral("reply"));
    QCOMPARE(reply.value(QStringLiteral("sender")).toString(), QStringLiteral("bob"));
    QCOMPARE(reply.value(QStringLiteral("text")).toString(), QStringLiteral(" secret yes "));
    // value() gives an empty string for an absent key too, so in the row without msgId only this
    // check tells an empty msgId from a missing one.
    QVERIFY(reply.contains(QStringLiteral("msgId")));
    QCOMPARE(reply.value(QStringLiteral("msgId")).toString(), msgId);

    QTRY_VERIFY(notifier.log().contains(
        QStringLiteral("[reply] info: reply → CLI: @bob \"<private>\" msgId=%1 delivered=true").arg(msgId)));
    // Checked only after the reply's log line has appeared; before that the search would succeed
    // just because nothing was logged yet.
    QVERIFY(!notifier.log().contains(QStringLiteral("secret")));

    QVERIFY(notifier.stop(SIGTERM, 5000).ended);
}

QTEST_GUILESS_MAIN(BannerEndToEndTest)
#include "tst_banner_end_to_end.moc"
