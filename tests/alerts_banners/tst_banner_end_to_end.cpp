#include "NotificationServerFixture.h"

#include "support/TestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using TestSupport::waitUntil;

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
    QTest::newRow("without msgId: empty key") << QByteArray(R"({"type":"notify","sender":"bob","body":"hi"})")
                                              << QString() << QStringLiteral("@bob");
}

void BannerEndToEndTest::notifyFrameBecomesBannerAndReplyComesBack()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, msgId);
    NotificationServerFixture server;
    QVERIFY(server.start({QStringLiteral("--capabilities"), QStringLiteral("actions,inline-reply")}));

    QTemporaryDir home;
    QVERIFY(home.isValid());
    QProcess notifier;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUILLMOTE_HOME"), home.path());
    notifier.setProcessEnvironment(environment);
    notifier.setProcessChannelMode(QProcess::SeparateChannels);
    notifier.start(TestSupport::notifierBinary(), {});
    QVERIFY(notifier.waitForStarted());
    QByteArray log;
    const auto logHas = [&](const QByteArray &text) {
        log += notifier.readAllStandardError();
        return log.contains(text);
    };

    TestSupport::UnixClient client;
    const QString socketPath = home.path() + QStringLiteral("/notifier.sock");
    QVERIFY(waitUntil([&] { return client.connectTo(socketPath); }));
    QVERIFY(waitUntil([&] { return logHas("[notify] info: notifications: authorization granted"); }));
    QVERIFY(client.send(line + '\n'));

    QVERIFY(waitUntil([&] { return server.calls().size() == 1; }));
    const QJsonObject call = server.calls().at(0).toObject();
    QTEST(call.value(QStringLiteral("summary")).toString(), "summary");
    server.reply(static_cast<uint>(call.value(QStringLiteral("id")).toInt()), QStringLiteral(" secret yes "));

    const auto answer = client.readLine(std::chrono::seconds(5));
    QVERIFY(answer.has_value());
    const QJsonObject reply = QJsonDocument::fromJson(*answer).object();
    QCOMPARE(reply.value(QStringLiteral("type")).toString(), QStringLiteral("reply"));
    QCOMPARE(reply.value(QStringLiteral("sender")).toString(), QStringLiteral("bob"));
    QCOMPARE(reply.value(QStringLiteral("text")).toString(), QStringLiteral(" secret yes "));
    QVERIFY(reply.contains(QStringLiteral("msgId")));
    QCOMPARE(reply.value(QStringLiteral("msgId")).toString(), msgId);

    QVERIFY(waitUntil([&] {
        return logHas(QStringLiteral("[reply] info: reply → CLI: @bob \"<private>\" msgId=%1 delivered=true")
                          .arg(msgId)
                          .toUtf8());
    }));
    QVERIFY(!log.contains("secret"));

    notifier.terminate();
    QVERIFY(notifier.waitForFinished(5000));
}

QTEST_GUILESS_MAIN(BannerEndToEndTest)
#include "tst_banner_end_to_end.moc"
