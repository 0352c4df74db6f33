/*
 * Checks NotificationController from both ends: frames go in through present(), the resulting
 * requests are read back as the server recorded them, and signals about the banners must come out
 * through the reply and open callbacks. Most tests run a test server as its own process on the
 * session bus, so results arrive through the event loop and have to be awaited. The usual order is
 * to start the server, bootstrap, present, wait for the recorded call and its answer, and only
 * then signal by the recorded id. Where the exact order of answers and owner changes matters, a
 * fake service inside the process replaces the server.
 */
#include "NotificationServerFixture.h"

#include "alerts/BannerReplyWindow.h"
#include "alerts/MonogramAvatar.h"
#include "alerts/NotificationController.h"
#include "app/Log.h"
#include "app/SettingsStore.h"
#include "platform/DesktopPlatform.h"
#include "platform/FreedesktopNotificationService.h"
#include "support/FakeNotificationService.h"
#include "support/LogCapture.h"
#include "support/PrivateBus.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

// The line a successful bootstrap logs. It comes first in the list of lines, so a list of size 2
// means one further line, found at index 1.
const QString granted = QStringLiteral("notifications: authorization granted");

// A literal that does not decode is an error in the test itself, so it aborts the run and callers
// can use the result unchecked.
NotifyFrame frame(const QByteArray &json)
{
    const auto decoded = NotifyFrame::decode(json);
    if (!decoded)
        qFatal("test frame does not decode: %s", json.constData());
    return *decoded;
}

// A controller wired to lists, against whatever server the bus has.
struct Wired {
    // Each test builds its own controller, so remembered banners do not carry over from one test
    // or data row to the next.
    NotificationController controller;
    QList<ReplyFrame> replies;
    QStringList opens;
    QStringList lines;

    // Without an argument the controller uses the platform's own service. The callbacks capture
    // this object's address, so it has to stay where it was built.
    explicit Wired(std::unique_ptr<NotificationService> service = DesktopPlatform::notificationService())
        : controller(std::move(service))
    {
        controller.onReply = [this](const ReplyFrame &reply) { replies.append(reply); };
        controller.onOpen = [this](const QString &sender) { opens.append(sender); };
        controller.onLog = [this](const QString &line) { lines.append(line); };
    }
    // The server's signals about a banner may overtake its answer to Notify, which names the banner.
    bool answered()
    {
        // Runs the event loop until no post is in flight; false when that takes longer than
        // qWaitFor's default of five seconds. A call recorded by the server is not enough, as its
        // answer, with the banner's id, may still be on the way.
        return QTest::qWaitFor([this] { return !controller.isPosting(); });
    }
    // True once the first line is logged, whichever it is: a failed authorization also counts,
    // which absentServer() relies on. Tests that need the granted line compare it themselves.
    bool bootstrapped()
    {
        controller.bootstrap();
        return QTest::qWaitFor([this] { return !lines.isEmpty(); });
    }
};

// The first visible reply window, or null. Hidden windows are passed over because a closed window
// can stay among the top-level widgets until it is deleted.
BannerReplyWindow *replyWindow()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<BannerReplyWindow *>(widget); window && window->isVisible())
            return window;
    }
    return nullptr;
}

// QJsonObject returns its keys in sorted order, so an expected list has to be sorted before it is
// compared with this one.
QStringList keys(const QJsonObject &object)
{
    return object.keys();
}

} // namespace

class NotificationControllerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void mapping_data();
    void mapping();
    void monogramTravelsAsRawPixels();
    void openRoad_data();
    void openRoad();
    void foreignAndUnknownActionsDoNothing();
    void replyRoad_data();
    void replyRoad();
    void replyWindowIsReusedForItsBanner();
    void repeatedMessageIdReplacesItsBanner();
    void closedBannerIsForgotten();
    void idOfSeveralBannersNamesNone_data();
    void idOfSeveralBannersNamesNone();
    void sharedIdNamesOneBannerOnceTheyClosed();
    void framesWaitForTheServersAnswer();
    void signalsBeforeTheAnswerWaitForIt();
    void restartedServerIsAskedAgain();
    void answerOfTheNewOwnerCounts();
    void unansweredBannersAreBoundedAndKeepTheirOrder();
    void serverStartedByTheNextBanner();
    void refusedBannerIsLogged();
    void postThreadStartsWithTheFirstBanner();
    void absentServer();
    void init();
};

// Runs before every test function and every data row. The settings outlive a test and mapping()
// changes them, so without this reset a later test would depend on the row that ran last.
void NotificationControllerTest::init()
{
    SettingsStore::set(SettingsStore::Key::commNotifications, true);
    SettingsStore::set(SettingsStore::Key::urgencyMapping, true);
}

void NotificationControllerTest::mapping_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QStringList>("capabilities");
    QTest::addColumn<bool>("commNotifications");
    QTest::addColumn<bool>("urgencyMapping");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("urgency");
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QStringList>("hints");

    // Offers actions but neither markup nor images: bodies go out unescaped and banners
    // unenriched.
    const QStringList plain = {QStringLiteral("actions"), QStringLiteral("body")};
    const QStringList images = {QStringLiteral("actions"), QStringLiteral("body"), QStringLiteral("icon-static")};
    // Actions travel as one flat list of key and label in turn. The first pair is the click on the
    // banner itself, which has an empty label.
    const QStringList windowActions = {QStringLiteral("default"),         QString(),
                                       QStringLiteral("QUILLMOTE_REPLY"), QStringLiteral("回复"),
                                       QStringLiteral("QUILLMOTE_OPEN"),  QStringLiteral("打开")};
    // Differs from the window variant only in the reply key; the server then shows its own text
    // field in place of a reply window.
    const QStringList inlineActions = {QStringLiteral("default"),        QString(),
                                       QStringLiteral("inline-reply"),   QStringLiteral("回复"),
                                       QStringLiteral("QUILLMOTE_OPEN"), QStringLiteral("打开")};
    // The hints expected on every banner. The two lists below add to them, one for an enriched
    // banner and one for a reply field in the banner.
    const QStringList base = {QStringLiteral("desktop-entry"), QStringLiteral("suppress-sound"),
                              QStringLiteral("urgency"), QStringLiteral("x-quillmote-thread")};
    const QStringList enriched = base + QStringList{QStringLiteral("category"), QStringLiteral("image-data")};
    const QStringList kdeReply = base + QStringList{QStringLiteral("x-kde-reply-placeholder-text"),
                                                    QStringLiteral("x-kde-reply-submit-button-text")};

    // The frame has no title key at all, so the summary is made from the sender: "alice" becomes
    // "@alice".
    QTest::newRow("no title: @sender") << QByteArray(R"({"type":"notify","sender":"alice","body":"hi"})") << plain
                                       << false << true << QStringLiteral("@alice") << QStringLiteral("hi") << 1
                                       << windowActions << base;
    // A title that is present but empty is not a missing one: the summary stays empty and does not
    // fall back to "@alice".
    QTest::newRow("empty title stays empty")
        << QByteArray(R"({"type":"notify","sender":"alice","title":"","body":"hi"})") << plain << false << true
        << QString() << QStringLiteral("hi") << 1 << windowActions << base;
    // Low urgency, 0, takes both a focused frame and the setting. The next two rows each take one
    // of these away and get normal urgency, 1.
    QTest::newRow("focused, mapping on: passive")
        << QByteArray(R"({"type":"notify","sender":"a","title":"T","body":"b","focused":true})") << plain << false
        << true << QStringLiteral("T") << QStringLiteral("b") << 0 << windowActions << base;
    QTest::newRow("focused, mapping off: active")
        << QByteArray(R"({"type":"notify","sender":"a","title":"T","body":"b","focused":true})") << plain << false
        << false << QStringLiteral("T") << QStringLiteral("b") << 1 << windowActions << base;
    QTest::newRow("not focused: active")
        << QByteArray(R"({"type":"notify","sender":"a","title":"T","body":"b","focused":false})") << plain << false
        << true << QStringLiteral("T") << QStringLiteral("b") << 1 << windowActions << base;
    // With "body-markup" the server would read the body as markup, so the characters &, < and >
    // are escaped. Quotes stay as they are, which is enough outside a tag.
    QTest::newRow("markup server: body escaped")
        << QByteArray(R"({"type":"notify","sender":"a","body":"<b>x</b> & <a href=\"u\">y</a>"})")
        << QStringList{QStringLiteral("actions"), QStringLiteral("body-markup")} << false << true
        << QStringLiteral("@a") << QStringLiteral("&lt;b&gt;x&lt;/b&gt; &amp; &lt;a href=\"u\"&gt;y&lt;/a&gt;") << 1
        << windowActions << base;
    QTest::newRow("plain server: body as it is")
        << QByteArray(R"({"type":"notify","sender":"a","body":"<b>x</b> &"})") << plain << false << true
        << QStringLiteral("@a") << QStringLiteral("<b>x</b> &") << 1 << windowActions << base;
    QTest::newRow("inline-reply server: its reply field")
        << QByteArray(R"({"type":"notify","sender":"a","body":"b"})")
        << QStringList{QStringLiteral("actions"), QStringLiteral("inline-reply")} << false << true
        << QStringLiteral("@a") << QStringLiteral("b") << 1 << inlineActions << kdeReply;
    QTest::newRow("no \"actions\": no actions at all")
        << QByteArray(R"({"type":"notify","sender":"a","body":"b"})")
        << QStringList{QStringLiteral("body"), QStringLiteral("body-markup")} << false << true << QStringLiteral("@a")
        << QStringLiteral("b") << 1 << QStringList() << base;
    // The reply field is itself an action, so "inline-reply" counts only together with "actions".
    // Without the latter the two reply hints are left out too.
    QTest::newRow("inline-reply without \"actions\": no reply field")
        << QByteArray(R"({"type":"notify","sender":"a","body":"b"})")
        << QStringList{QStringLiteral("body"), QStringLiteral("inline-reply")} << false << true << QStringLiteral("@a")
        << QStringLiteral("b") << 1 << QStringList() << base;
    QTest::newRow("communication on, server shows images: enriched")
        << QByteArray(R"({"type":"notify","sender":"a","body":"b"})") << images << true << true << QStringLiteral("@a")
        << QStringLiteral("b") << 1 << windowActions << enriched;
    // Either kind of image capability is enough for enrichment; "body-images" alone gives the same
    // hints as "icon-static".
    QTest::newRow("communication on, body images only: enriched")
        << QByteArray(R"({"type":"notify","sender":"a","body":"b"})")
        << QStringList{QStringLiteral("actions"), QStringLiteral("body-images")} << true << true << QStringLiteral("@a")
        << QStringLiteral("b") << 1 << windowActions << enriched;
    // The setting alone does not enrich: with a server that shows no images the banner carries
    // only the base hints.
    QTest::newRow("communication on, server shows no images: plain")
        << QByteArray(R"({"type":"notify","sender":"a","body":"b"})") << plain << true << true << QStringLiteral("@a")
        << QStringLiteral("b") << 1 << windowActions << base;
    QTest::newRow("communication off: plain")
        << QByteArray(R"({"type":"notify","sender":"a","body":"b"})") << images << false << true << QStringLiteral("@a")
        << QStringLiteral("b") << 1 << windowActions << base;
}

// Sends one frame to a server with the row's capabilities and compares the whole recorded request,
// then the log lines that tell whether the banner was enriched.
void NotificationControllerTest::mapping()
{
    QFETCH(QByteArray, json);
    QFETCH(QStringList, capabilities);
    QFETCH(bool, commNotifications);
    QFETCH(bool, urgencyMapping);
    // The settings are written before the controller exists, so the row's values hold from its
    // bootstrap on.
    SettingsStore::set(SettingsStore::Key::commNotifications, commNotifications);
    SettingsStore::set(SettingsStore::Key::urgencyMapping, urgencyMapping);

    ScopedLogCapture capture;
    NotificationServerFixture server;
    QVERIFY(server.start({QStringLiteral("--capabilities"), capabilities.join(u',')}));
    Wired wired;
    QVERIFY(wired.bootstrapped());
    QCOMPARE(wired.lines, QStringList{granted});

    const NotifyFrame notify = frame(json);
    wired.controller.present(notify);
    QTRY_COMPARE(server.calls().size(), 1);
    QVERIFY(wired.answered());
    const QJsonObject call = server.calls().at(0).toObject();
    const QJsonObject sentHints = call.value(QStringLiteral("hints")).toObject();

    QCOMPARE(call.value(QStringLiteral("appName")).toString(), QStringLiteral("Quillmote"));
    QCOMPARE(call.value(QStringLiteral("appIcon")).toString(), QStringLiteral("com.quillmote.Notifier"));
    // A first banner replaces nothing, which the notification protocol expresses as id 0.
    QCOMPARE(call.value(QStringLiteral("replacesId")).toInt(), 0);
    // QTEST compares with the data column of the given name, so these columns need no fetch of
    // their own.
    QTEST(call.value(QStringLiteral("summary")).toString(), "summary");
    QTEST(call.value(QStringLiteral("body")).toString(), "body");
    QTEST(call.value(QStringLiteral("actions")).toVariant().toStringList(), "actions");
    QFETCH(QStringList, hints);
    auto expectedKeys = hints;
    expectedKeys.sort();
    // The complete set of keys is compared, so a hint too many fails a row just as a missing one
    // does.
    QCOMPARE(keys(sentHints), expectedKeys);

    // The test server records each hint as an object with its D-Bus signature and its value, so
    // types can be checked as well as contents.
    const auto hint = [&](const char *key) { return sentHints.value(QLatin1String(key)).toObject(); };
    // Urgency has to travel as a byte. As a plain integer it would have the signature "i", a
    // different type on the bus even with the same number.
    QCOMPARE(hint("urgency").value(QStringLiteral("signature")).toString(), QStringLiteral("y"));
    QTEST(hint("urgency").value(QStringLiteral("value")).toInt(), "urgency");
    QCOMPARE(hint("suppress-sound").value(QStringLiteral("signature")).toString(), QStringLiteral("b"));
    QCOMPARE(hint("suppress-sound").value(QStringLiteral("value")).toBool(), true);
    QCOMPARE(hint("desktop-entry").value(QStringLiteral("value")).toString(), QStringLiteral("com.quillmote.Notifier"));
    // The thread hint is the sender exactly as the frame has it, without the "@" of the summary.
    QCOMPARE(hint("x-quillmote-thread").value(QStringLiteral("value")).toString(), notify.sender);
    if (hints.contains(QStringLiteral("x-kde-reply-placeholder-text"))) {
        QCOMPARE(hint("x-kde-reply-placeholder-text").value(QStringLiteral("value")).toString(),
                 QStringLiteral("输入回复…"));
        QCOMPARE(hint("x-kde-reply-submit-button-text").value(QStringLiteral("value")).toString(),
                 QStringLiteral("发送"));
    }

    const QStringList notifyLines = capture->messages(QStringLiteral("notify"));
    const QString enrichedLine = QStringLiteral("comms-notif: enriched banner from @") + notify.sender;
    const QString unavailableLine = QStringLiteral(
        "comms-notif: updating(from:) unavailable (the notification server shows no images) — plain banner");
    // Three outcomes, told apart by the expected hints and the setting: enriched with its own
    // line, wanted but impossible with the other line, or switched off with neither.
    if (hints.contains(QStringLiteral("category"))) {
        QCOMPARE(hint("category").value(QStringLiteral("value")).toString(), QStringLiteral("im.received"));
        // The layout of raw image data: three integers for width, height and row stride, a boolean
        // for alpha, two integers for bits per sample and channels, then the bytes.
        QCOMPARE(hint("image-data").value(QStringLiteral("signature")).toString(), QStringLiteral("(iiibiiay)"));
        QVERIFY(capture->contains(QStringLiteral("notify"), LogLevel::Info, enrichedLine));
        QVERIFY(!notifyLines.contains(unavailableLine));
    } else if (commNotifications) {
        QVERIFY(capture->contains(QStringLiteral("notify"), LogLevel::Info, unavailableLine));
        QVERIFY(!notifyLines.contains(enrichedLine));
    } else {
        QVERIFY(!notifyLines.contains(enrichedLine));
        QVERIFY(!notifyLines.contains(unavailableLine));
    }
    // The enrichment lines go to the log only. The onLog callback has received nothing beyond the
    // authorization.
    QCOMPARE(wired.lines, QStringList{granted});
}

// The picture is sent as pixels inside the request, so its size, layout and a few sample colours
// are read back from the recorded hint.
void NotificationControllerTest::monogramTravelsAsRawPixels()
{
    NotificationServerFixture server;
    // "icon-multi" is the third capability seen here to allow pictures, beside "icon-static" and
    // "body-images".
    QVERIFY(server.start({QStringLiteral("--capabilities"), QStringLiteral("actions,icon-multi")}));
    Wired wired;
    QVERIFY(wired.bootstrapped());
    wired.controller.present(frame(R"({"type":"notify","sender":"x","body":"b"})"));
    QTRY_COMPARE(server.calls().size(), 1);
    QVERIFY(wired.answered());

    const QJsonObject image = server.calls()
                                  .at(0)
                                  .toObject()
                                  .value(QStringLiteral("hints"))
                                  .toObject()
                                  .value(QStringLiteral("image-data"))
                                  .toObject()
                                  .value(QStringLiteral("value"))
                                  .toObject();
    QCOMPARE(image.value(QStringLiteral("width")).toInt(), 176);
    QCOMPARE(image.value(QStringLiteral("height")).toInt(), 176);
    // The rows are packed: 176 pixels of 4 bytes make 704 bytes, with no padding between rows.
    QCOMPARE(image.value(QStringLiteral("rowStride")).toInt(), 176 * 4);
    QCOMPARE(image.value(QStringLiteral("hasAlpha")).toBool(), true);
    QCOMPARE(image.value(QStringLiteral("bitsPerSample")).toInt(), 8);
    QCOMPARE(image.value(QStringLiteral("channels")).toInt(), 4);
    const QByteArray data = QByteArray::fromBase64(image.value(QStringLiteral("data")).toString().toLatin1());
    // 704 bytes times 176 rows is 123904 bytes, so pixel() below stays inside the data for
    // coordinates from 0 to 175.
    QCOMPARE(data.size(), 176 * 176 * 4);

    // Reads the four bytes in the order red, green, blue, alpha. Pixel (88, 12), for example,
    // starts at 12 * 704 + 88 * 4 = 8800.
    const auto pixel = [&](int x, int y) {
        const auto *bytes = reinterpret_cast<const uchar *>(data.constData()) + y * 176 * 4 + x * 4;
        return QColor(bytes[0], bytes[1], bytes[2], bytes[3]);
    };
    // The corner lies outside the tile's shape and is fully transparent, the point near the top
    // edge shows the tile's colour, and the centre shows the white of the letter.
    QCOMPARE(pixel(0, 0).alpha(), 0);
    QCOMPARE(pixel(88, 12), MonogramAvatar::brandGreen());
    QCOMPARE(pixel(88, 88), QColor(Qt::white));
}

void NotificationControllerTest::openRoad_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("actionKey");
    QTest::addColumn<QString>("sender");
    QTest::newRow("click on the banner") << QByteArray(R"({"type":"notify","sender":"bob","body":"b"})")
                                         << QStringLiteral("default") << QStringLiteral("bob");
    QTest::newRow("open button") << QByteArray(R"({"type":"notify","sender":"bob","body":"b"})")
                                 << QStringLiteral("QUILLMOTE_OPEN") << QStringLiteral("bob");
    // Opening does not check the sender: an empty one reaches the callback. A reply from the same
    // kind of frame is dropped, as replyRoad() shows.
    QTest::newRow("empty sender is passed on")
        << QByteArray(R"({"type":"notify","sender":"","body":"b"})") << QStringLiteral("default") << QString();
}

// The click on the banner and its open button have different action keys but the same result:
// exactly one open with the frame's sender, and no reply.
void NotificationControllerTest::openRoad()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, actionKey);
    NotificationServerFixture server;
    QVERIFY(server.start());
    Wired wired;
    QVERIFY(wired.bootstrapped());
    wired.controller.present(frame(json));
    QTRY_COMPARE(server.calls().size(), 1);
    QVERIFY(wired.answered());

    // The id comes from the server's record of the call, where it is a JSON number, hence the cast
    // to the unsigned type the signals use.
    server.invokeAction(static_cast<uint>(server.calls().at(0).toObject().value(QStringLiteral("id")).toInt()),
                        actionKey);
    QTRY_VERIFY(!wired.opens.isEmpty());
    QFETCH(QString, sender);
    QCOMPARE(wired.opens, QStringList{sender});
    QVERIFY(wired.replies.isEmpty());
}

// Other applications' banners are signalled on the same bus, so the controller sees ids it never
// received. Those, and an unknown key on its own banner, must have no effect.
void NotificationControllerTest::foreignAndUnknownActionsDoNothing()
{
    NotificationServerFixture server;
    QVERIFY(server.start());
    Wired wired;
    QVERIFY(wired.bootstrapped());
    wired.controller.present(frame(R"({"type":"notify","sender":"bob","body":"b"})"));
    QTRY_COMPARE(server.calls().size(), 1);
    QVERIFY(wired.answered());
    // The server has given out this id only, so the id 100 above it belongs to no banner of the
    // controller.
    const uint ours = static_cast<uint>(server.calls().at(0).toObject().value(QStringLiteral("id")).toInt());

    server.invokeAction(ours + 100, QStringLiteral("default")); // another application's banner
    server.reply(ours + 100, QStringLiteral("hi"));
    server.invokeAction(ours, QStringLiteral("dismiss"));
    server.invokeAction(ours, QStringLiteral("QUILLMOTE_OPEN")); // the barrier: signals arrive in order
    QTRY_VERIFY(!wired.opens.isEmpty());
    // A single entry shows that neither the foreign click nor the "dismiss" key was taken for an
    // open.
    QCOMPARE(wired.opens, QStringList{QStringLiteral("bob")});
    QVERIFY(wired.replies.isEmpty());
    QVERIFY(replyWindow() == nullptr);
}

// Five cases, each run once through the server's reply field and once through the reply window,
// which makes ten rows. Both ways must treat the text alike.
void NotificationControllerTest::replyRoad_data()
{
    QTest::addColumn<bool>("inlineReply");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("line"); // empty: the reply goes out

    const QByteArray withId = R"({"type":"notify","sender":"bob","title":"Bob","body":"b","msgId":"m-7"})";
    const QByteArray withoutId = R"({"type":"notify","sender":"bob","title":"Bob","body":"b"})";
    const QByteArray noSender = R"({"type":"notify","sender":"","title":"Bob","body":"b"})";
    for (const bool inlineReply : {true, false}) {
        const char *road = inlineReply ? "inline" : "window";
        // The surrounding spaces belong to the reply: the check for blank text must not trim what
        // is sent.
        QTest::addRow("%s: spaces around a word are kept", road)
            << inlineReply << withId << QStringLiteral("  ok, 好 ") << QString();
        QTest::addRow("%s: frame without msgId", road)
            << inlineReply << withoutId << QStringLiteral("yes") << QString();
        // U+3000 is the wide space of Chinese text; it counts as white space too, so this reply is
        // ignored like an empty one.
        QTest::addRow("%s: white space only", road) << inlineReply << withId << QStringLiteral(" \u3000 ")
                                                    << QStringLiteral("reply: empty text from bob — ignored");
        QTest::addRow("%s: empty", road) << inlineReply << withId << QString()
                                         << QStringLiteral("reply: empty text from bob — ignored");
        // The text is a valid one here, so the missing sender is the only reason for the drop.
        QTest::addRow("%s: no sender", road)
            << inlineReply << noSender << QStringLiteral("yes") << QStringLiteral("reply: missing sender — dropped");
    }
}

// Takes one reply from the banner to the callback, or to the log line that says why it went
// nowhere.
void NotificationControllerTest::replyRoad()
{
    QFETCH(bool, inlineReply);
    QFETCH(QByteArray, json);
    QFETCH(QString, text);
    QFETCH(QString, line);
    NotificationServerFixture server;
    QVERIFY(server.start({QStringLiteral("--capabilities"),
                          inlineReply ? QStringLiteral("actions,inline-reply") : QStringLiteral("actions")}));
    Wired wired;
    QVERIFY(wired.bootstrapped());
    const NotifyFrame notify = frame(json);
    wired.controller.present(notify);
    QTRY_COMPARE(server.calls().size(), 1);
    QVERIFY(wired.answered());
    const uint id = static_cast<uint>(server.calls().at(0).toObject().value(QStringLiteral("id")).toInt());

    // With "inline-reply" the text comes back in a signal of its own. Otherwise the reply action
    // carries no text and the controller opens a window to ask for it.
    if (inlineReply) {
        server.reply(id, text);
    } else {
        server.invokeAction(id, QStringLiteral("QUILLMOTE_REPLY"));
        QTRY_VERIFY(replyWindow() != nullptr);
        BannerReplyWindow *window = replyWindow();
        // The window names the frame's title, "Bob", and not the sender, which is "bob" or empty
        // in these rows.
        QCOMPARE(window->windowTitle(), QStringLiteral("回复 Bob"));
        window->field()->setText(text);
        window->sendButton()->click();
        // Sending closes the window in every row, also when the text is blank and the reply is
        // then ignored.
        QTRY_COMPARE(replyWindow(), nullptr);
    }

    if (line.isEmpty()) {
        QTRY_VERIFY(!wired.replies.isEmpty());
        QCOMPARE(wired.replies.size(), 1);
        const ReplyFrame &reply = wired.replies.constFirst();
        QCOMPARE(reply.type, QStringLiteral("reply"));
        QCOMPARE(reply.sender, notify.sender);
        QCOMPARE(reply.text, text);
        // A frame without msgId gives a reply whose msgId is present but empty, not an absent one:
        // the optional always holds a value.
        QCOMPARE(reply.msgId, std::optional<QString>(notify.msgId.value_or(QString())));
    } else {
        // The second line is the refusal; the first is the authorization from the bootstrap.
        QTRY_COMPARE(wired.lines.size(), 2);
        QCOMPARE(wired.lines.at(1), line);
        QVERIFY(wired.replies.isEmpty());
    }
    QVERIFY(wired.opens.isEmpty());
}

// Choosing reply again on a banner whose window is open must neither open a second window nor lose
// the text typed so far.
void NotificationControllerTest::replyWindowIsReusedForItsBanner()
{
    NotificationServerFixture server;
    QVERIFY(server.start());
    Wired wired;
    QVERIFY(wired.bootstrapped());
    wired.controller.present(frame(R"({"type":"notify","sender":"bob","body":"b","msgId":"m"})"));
    QTRY_COMPARE(server.calls().size(), 1);
    QVERIFY(wired.answered());
    const uint id = static_cast<uint>(server.calls().at(0).toObject().value(QStringLiteral("id")).toInt());

    server.invokeAction(id, QStringLiteral("QUILLMOTE_REPLY"));
    QTRY_VERIFY(replyWindow() != nullptr);
    // A guarded pointer: it turns null if the window is deleted while the test still holds it.
    QPointer<BannerReplyWindow> first = replyWindow();
    first->field()->setText(QStringLiteral("draft"));
    server.invokeAction(id, QStringLiteral("QUILLMOTE_REPLY"));
    // Sent last as a marker. Once its open has arrived, the second reply action before it has been
    // handled as well.
    server.invokeAction(id, QStringLiteral("default"));
    QTRY_VERIFY(!wired.opens.isEmpty());

    int windows = 0;
    for (QWidget *widget : QApplication::topLevelWidgets())
        windows += qobject_cast<BannerReplyWindow *>(widget) && widget->isVisible() ? 1 : 0;
    QCOMPARE(windows, 1);
    QCOMPARE(first->field()->text(), QStringLiteral("draft"));
    // Closed by hand, since other tests search all top-level widgets and expect to find no reply
    // window.
    first->close();
}

// A frame with a message id already on display replaces that banner. The controller can ask for
// this only with the server's id, which it learns from the answer to the first post.
void NotificationControllerTest::repeatedMessageIdReplacesItsBanner()
{
    NotificationServerFixture server;
    QVERIFY(server.start());
    Wired wired;
    QVERIFY(wired.bootstrapped());
    // Back to back: the second must wait for the id of the first.
    wired.controller.present(frame(R"({"type":"notify","sender":"bob","body":"one","msgId":"m1"})"));
    wired.controller.present(frame(R"({"type":"notify","sender":"bob","body":"two","msgId":"m1"})"));
    // An empty msgId is no identity: this banner and the next one, which has none at all, must
    // both be new and get different ids.
    wired.controller.present(frame(R"({"type":"notify","sender":"bob","body":"x","msgId":""})"));
    wired.controller.present(frame(R"({"type":"notify","sender":"bob","body":"y"})"));
    QTRY_COMPARE(server.calls().size(), 4);
    QVERIFY(wired.answered());

    // The calls are looked up by body because their order is not fixed: "two" has to wait for the
    // answer to "one", while "x" and "y" do not.
    QHash<QString, QJsonObject> byBody;
    for (const QJsonValue &call : server.calls())
        byBody.insert(call.toObject().value(QStringLiteral("body")).toString(), call.toObject());
    const int first = byBody[QStringLiteral("one")].value(QStringLiteral("id")).toInt();
    QCOMPARE(byBody[QStringLiteral("one")].value(QStringLiteral("replacesId")).toInt(), 0);
    QCOMPARE(byBody[QStringLiteral("two")].value(QStringLiteral("replacesId")).toInt(), first);
    QCOMPARE(byBody[QStringLiteral("x")].value(QStringLiteral("replacesId")).toInt(), 0);
    QCOMPARE(byBody[QStringLiteral("y")].value(QStringLiteral("replacesId")).toInt(), 0);
    QVERIFY(byBody[QStringLiteral("x")].value(QStringLiteral("id")) !=
            byBody[QStringLiteral("y")].value(QStringLiteral("id")));

    // The replacing banner answers with the later frame's values.
    server.reply(static_cast<uint>(first), QStringLiteral("ok"));
    QTRY_VERIFY(!wired.replies.isEmpty());
    QCOMPARE(wired.replies.constFirst().msgId, std::optional<QString>(QStringLiteral("m1")));
}

// Once the server reports a banner closed, its id and its message id must no longer lead anywhere.
void NotificationControllerTest::closedBannerIsForgotten()
{
    NotificationServerFixture server;
    QVERIFY(server.start());
    Wired wired;
    QVERIFY(wired.bootstrapped());
    wired.controller.present(frame(R"({"type":"notify","sender":"bob","body":"one","msgId":"m1"})"));
    QTRY_COMPARE(server.calls().size(), 1);
    QVERIFY(wired.answered());
    const uint id = static_cast<uint>(server.calls().at(0).toObject().value(QStringLiteral("id")).toInt());

    server.close(id);
    // A click on the id just closed. Had the banner been kept, "bob" would appear in front of
    // "zoe" in the list of opens below.
    server.invokeAction(id, QStringLiteral("default"));
    // A banner of its own shows when the signals before have been handled: they arrive in order.
    wired.controller.present(frame(R"({"type":"notify","sender":"zoe","body":"barrier"})"));
    QTRY_COMPARE(server.calls().size(), 2);
    QVERIFY(wired.answered());
    server.invokeAction(static_cast<uint>(server.calls().at(1).toObject().value(QStringLiteral("id")).toInt()),
                        QStringLiteral("default"));
    QTRY_VERIFY(!wired.opens.isEmpty());
    QCOMPARE(wired.opens, QStringList{QStringLiteral("zoe")});

    wired.controller.present(frame(R"({"type":"notify","sender":"carol","body":"two","msgId":"m1"})"));
    QTRY_COMPARE(server.calls().size(), 3);
    QVERIFY(wired.answered());
    // The message id "m1" was used by the closed banner, but there is nothing left to replace, so
    // the new banner starts from 0.
    QCOMPARE(server.calls().at(2).toObject().value(QStringLiteral("replacesId")).toInt(), 0);
}

void NotificationControllerTest::idOfSeveralBannersNamesNone_data()
{
    QTest::addColumn<QStringList>("serverArguments");
    QTest::addColumn<uint>("id");
    // When true, the signals are sent while both posts still wait for their answers, so the
    // controller cannot yet know that the two share an id.
    QTest::addColumn<bool>("signalsBeforeTheAnswers");
    // notify-osd and ukui-notification-daemon answer 0 for every banner.
    QTest::newRow("0 for every banner") << QStringList{QStringLiteral("--answer-id"), QStringLiteral("0")} << 0u
                                        << false;
    // The answers take a second, which leaves time to send the signals before the first of them
    // arrives.
    QTest::newRow("0, signals before the answers")
        << QStringList{QStringLiteral("--answer-id"), QStringLiteral("0"), QStringLiteral("--answer-after-ms"),
                       QStringLiteral("1000")}
        << 0u << true;
    // A shared id other than 0, so the rule cannot rest on 0 being a special value.
    QTest::newRow("one id given twice") << QStringList{QStringLiteral("--answer-id"), QStringLiteral("7")} << 7u
                                        << false;
}

// A signal that could belong to either banner reaches neither: a reply must never go to another sender.
void NotificationControllerTest::idOfSeveralBannersNamesNone()
{
    QFETCH(QStringList, serverArguments);
    QFETCH(uint, id);
    QFETCH(bool, signalsBeforeTheAnswers);
    NotificationServerFixture server;
    QVERIFY(server.start(QStringList{QStringLiteral("--capabilities"), QStringLiteral("actions,inline-reply")} +
                         serverArguments));
    Wired wired;
    QVERIFY(wired.bootstrapped());
    wired.controller.present(frame(R"({"type":"notify","sender":"alice","body":"a","msgId":"a1"})"));
    wired.controller.present(frame(R"({"type":"notify","sender":"bob","body":"b","msgId":"b1"})"));
    QTRY_COMPARE(server.calls().size(), 2);
    // Asserts the row's starting point: posts still in flight in the delayed case, all answers in
    // otherwise. Without it a slow run could pass without testing the early signals.
    QVERIFY(signalsBeforeTheAnswers ? wired.controller.isPosting() : wired.answered());

    server.reply(id, QStringLiteral("for alice"));
    server.invokeAction(id, QStringLiteral("default"));
    server.invokeAction(id, QStringLiteral("QUILLMOTE_REPLY"));
    // The authorization line and one line for each of the three signals. In the delayed case these
    // can be logged only after the answers have come.
    QTRY_COMPARE(wired.lines.size(), 4);
    QVERIFY(wired.answered());
    const QString dropped = QStringLiteral("notifications: %1 for id %2 names no single banner — dropped");
    // The dropped signals are logged in the order they were sent, and each line gives the signal's
    // name and the id.
    QCOMPARE(wired.lines.mid(1), (QStringList{dropped.arg(QStringLiteral("NotificationReplied")).arg(id),
                                              dropped.arg(QStringLiteral("ActionInvoked")).arg(id),
                                              dropped.arg(QStringLiteral("ActionInvoked")).arg(id)}));
    QVERIFY(wired.replies.isEmpty());
    QVERIFY(wired.opens.isEmpty());
    QVERIFY(replyWindow() == nullptr);

    // Nor is a banner replaced through it: the id may name the other sender's banner.
    wired.controller.present(frame(R"({"type":"notify","sender":"alice","body":"a2","msgId":"a1"})"));
    QTRY_COMPARE(server.calls().size(), 3);
    QVERIFY(wired.answered());
    // Alice's message id is known, but its banner shares the server id with Bob's. Replacing it
    // could remove Bob's banner, so a new one is posted instead.
    QCOMPARE(server.calls().at(2).toObject().value(QStringLiteral("replacesId")).toInt(), 0);
    QCOMPARE(wired.lines.size(), 4);
}

// Sharing an id is not for good. Two banners hold id 7, two closes end both, and the next banner
// to receive 7 is its only holder and can be clicked again.
void NotificationControllerTest::sharedIdNamesOneBannerOnceTheyClosed()
{
    NotificationServerFixture server;
    QVERIFY(server.start({QStringLiteral("--answer-id"), QStringLiteral("7")}));
    Wired wired;
    QVERIFY(wired.bootstrapped());
    wired.controller.present(frame(R"({"type":"notify","sender":"alice","body":"a"})"));
    wired.controller.present(frame(R"({"type":"notify","sender":"bob","body":"b"})"));
    QTRY_COMPARE(server.calls().size(), 2);
    QVERIFY(wired.answered());
    // While both banners hold the id, a close cannot tell which one it means, so it is logged as
    // dropped. It still counts towards freeing the id.
    server.close(7);
    server.close(7);

    // Signals arrive in order: both closes are handled before the answer for carol's banner.
    wired.controller.present(frame(R"({"type":"notify","sender":"carol","body":"c"})"));
    QTRY_COMPARE(server.calls().size(), 3);
    QVERIFY(wired.answered());
    server.invokeAction(7, QStringLiteral("default"));
    QTRY_VERIFY(!wired.opens.isEmpty());
    QCOMPARE(wired.opens, QStringList{QStringLiteral("carol")});
    const QString closed =
        QStringLiteral("notifications: NotificationClosed for id 7 names no single banner — dropped");
    // Exactly two dropped closes and nothing more: the click on Carol's banner found a single
    // holder.
    QCOMPARE(wired.lines, (QStringList{granted, closed, closed}));
}

// The frame is presented right after bootstrap(), before the server can have told its
// capabilities. It has to be held back until then, as they decide the escaping and the actions.
void NotificationControllerTest::framesWaitForTheServersAnswer()
{
    NotificationServerFixture server;
    QVERIFY(server.start({QStringLiteral("--capabilities"), QStringLiteral("actions,inline-reply,body-markup")}));
    Wired wired;
    wired.controller.bootstrap();
    wired.controller.present(frame(R"({"type":"notify","sender":"bob","body":"a<b"})"));
    QTRY_COMPARE(server.calls().size(), 1);
    QVERIFY(wired.answered());
    const QJsonObject call = server.calls().at(0).toObject();
    // Sent too early the body would still read "a<b", since the need to escape is known only from
    // "body-markup".
    QCOMPARE(call.value(QStringLiteral("body")).toString(), QStringLiteral("a&lt;b"));
    QVERIFY(call.value(QStringLiteral("actions")).toVariant().toStringList().contains(QStringLiteral("inline-reply")));
}

// A user can answer a banner before its server's answer to Notify has come back: the answer, which names
// the banner, arrives after the signals about it.
void NotificationControllerTest::signalsBeforeTheAnswerWaitForIt()
{
    // The answer to Notify is held back for 300 milliseconds, long enough to send the three
    // signals first.
    NotificationServerFixture server;
    QVERIFY(server.start({QStringLiteral("--capabilities"), QStringLiteral("actions,inline-reply"),
                          QStringLiteral("--answer-after-ms"), QStringLiteral("300")}));
    Wired wired;
    QVERIFY(wired.bootstrapped());
    wired.controller.present(frame(R"({"type":"notify","sender":"bob","title":"Bob","body":"b","msgId":"m-1"})"));
    QTRY_COMPARE(server.calls().size(), 1);
    // Makes sure the answer is still outstanding; otherwise the signals below would not be early
    // ones.
    QVERIFY(wired.controller.isPosting());
    // The server records a call together with its id before it answers, so the test knows the id
    // earlier than the controller does.
    const uint id = static_cast<uint>(server.calls().at(0).toObject().value(QStringLiteral("id")).toInt());
    server.reply(id, QStringLiteral("early"));
    server.invokeAction(id, QStringLiteral("QUILLMOTE_OPEN"));
    server.invokeAction(id + 1, QStringLiteral("QUILLMOTE_OPEN")); // names no banner: dropped

    QVERIFY(wired.answered());
    // Both waiting signals are delivered once the answer has named the banner: the reply does not
    // use up the banner, and the open behind it still finds its sender.
    QTRY_VERIFY(!wired.replies.isEmpty() && !wired.opens.isEmpty());
    QCOMPARE(wired.replies.size(), 1);
    QCOMPARE(wired.replies.constFirst().text, QStringLiteral("early"));
    QCOMPARE(wired.replies.constFirst().msgId, std::optional<QString>(QStringLiteral("m-1")));
    // One entry only, so the signal for the id one higher was dropped and not credited to the sole
    // banner.
    QCOMPARE(wired.opens, QStringList{QStringLiteral("bob")});
}

// A new server numbers its banners afresh and may have other capabilities, so ids and capabilities
// learned from the old one must be given up.
void NotificationControllerTest::restartedServerIsAskedAgain()
{
    auto server = std::make_unique<NotificationServerFixture>();
    QVERIFY(server->start());
    Wired wired;
    QVERIFY(wired.bootstrapped());
    wired.controller.present(frame(R"({"type":"notify","sender":"old","body":"b","msgId":"m1"})"));
    QTRY_COMPARE(server->calls().size(), 1);
    QVERIFY(wired.answered());
    QVERIFY(!wired.controller.serverCapabilities().contains(QStringLiteral("inline-reply")));

    // The old server has to be gone before the next one starts, because a bus name has one owner
    // at a time.
    server.reset();
    server = std::make_unique<NotificationServerFixture>();
    QVERIFY(server->start({QStringLiteral("--capabilities"), QStringLiteral("actions,inline-reply")}));
    // The second authorization line shows that the controller noticed the new owner and asked it
    // by itself, without another bootstrap().
    QTRY_COMPARE(wired.lines.size(), 2);
    QCOMPARE(wired.lines, (QStringList{granted, granted}));
    QVERIFY(wired.controller.serverCapabilities().contains(QStringLiteral("inline-reply")));

    // Id 1 of the new server is not the old server's banner.
    server->invokeAction(1, QStringLiteral("default"));
    // Repeats the message id "m1" of the old server's banner. It must count as new, with 0 as the
    // id to replace, since the old id could name something else here.
    wired.controller.present(frame(R"({"type":"notify","sender":"new","body":"b","msgId":"m1"})"));
    QTRY_COMPARE(server->calls().size(), 1);
    QVERIFY(wired.answered());
    const QJsonObject call = server->calls().at(0).toObject();
    QCOMPARE(call.value(QStringLiteral("replacesId")).toInt(), 0);
    QVERIFY(call.value(QStringLiteral("actions")).toVariant().toStringList().contains(QStringLiteral("inline-reply")));
    server->invokeAction(static_cast<uint>(call.value(QStringLiteral("id")).toInt()), QStringLiteral("default"));
    QTRY_VERIFY(!wired.opens.isEmpty());
    // Without "old" in the list, the click on id 1 sent before this banner was posted did not
    // reach the earlier server's banner.
    QCOMPARE(wired.opens, QStringList{QStringLiteral("new")});
}

void NotificationControllerTest::answerOfTheNewOwnerCounts()
{
    // A Notify sent just as the server went away starts the next one, whose name the bus announces
    // before that server's answer arrives.
    auto service = std::make_unique<FakeNotificationService>();
    // Taken before the pointer is moved into the controller, so the test can go on steering the
    // service the controller now owns.
    FakeNotificationService &fake = *service;
    Wired wired(std::move(service));
    QVERIFY(wired.bootstrapped());
    // From here on the fake keeps its answers until releasePosts(), which lets the test place the
    // owner changes between a post and its answer.
    fake.holdPosts = true;
    wired.controller.present(frame(R"({"type":"notify","sender":"bob","body":"b"})"));
    // An empty name means that nobody owns the service. The post in flight must survive this, as
    // its answer comes from the next owner.
    Q_EMIT fake.ownerChanged(QString());
    fake.owner = QStringLiteral(":1.7");
    Q_EMIT fake.ownerChanged(fake.owner);
    fake.releasePosts();
    QVERIFY(!wired.controller.isPosting());
    // The fake's signals run the controller's slots at once in this thread, so the result can be
    // compared without waiting.
    Q_EMIT fake.actionInvoked(1, QStringLiteral("default"));
    QCOMPARE(wired.opens, QStringList{QStringLiteral("bob")});

    // An answer of the owner before names a banner that no longer exists.
    wired.controller.present(frame(R"({"type":"notify","sender":"carol","body":"b"})"));
    // The answer now comes from ":1.1" while the controller knows ":1.7" as the owner, so the id 2
    // in it must not be remembered.
    fake.owner = QStringLiteral(":1.1");
    fake.releasePosts();
    Q_EMIT fake.actionInvoked(2, QStringLiteral("default"));
    QCOMPARE(wired.opens, QStringList{QStringLiteral("bob")});
}

// A burst larger than the limit is handed over in portions as answers come back, and the queue
// must neither lose a frame nor reorder those that do not wait for another.
void NotificationControllerTest::unansweredBannersAreBoundedAndKeepTheirOrder()
{
    auto service = std::make_unique<FakeNotificationService>();
    FakeNotificationService &fake = *service;
    Wired wired(std::move(service));
    QVERIFY(wired.bootstrapped());
    fake.holdPosts = true;
    constexpr int limit = NotificationController::maxPostsInFlight;
    // Three full portions and a part of one, so the queue has to be refilled several times and
    // also ends on an uneven rest.
    constexpr int burst = 3 * limit + 5;
    // Every fifth frame repeats the identifier before it, so it also waits for the banner it replaces.
    const auto repeats = [](int i) { return i % 5 == 4; };
    for (int i = 0; i < burst; ++i) {
        const int idOf = repeats(i) ? i - 1 : i;
        wired.controller.present(frame(
            QStringLiteral(R"({"type":"notify","sender":"s","body":"%1","msgId":"m%2"})").arg(i).arg(idOf).toUtf8()));
    }
    // A slow server is handed no more than this many at a time; the rest wait.
    QCOMPARE(fake.posted.size(), limit);
    // Ten rounds are an upper bound, so a queue that stalls ends in a failed check and not in an
    // endless loop.
    for (int round = 0; round < 10 && fake.posted.size() < burst; ++round) {
        fake.releasePosts();
        // One portion is out before the loop and each release makes room for at most one more: no
        // more than 2 * limit after round 0, and 3 * limit after round 1.
        QVERIFY(fake.posted.size() <= (round + 2) * limit);
    }
    // The loop ends as soon as the last frame is posted; this releases the answers still held, so
    // that nothing is left in flight.
    fake.releasePosts();
    QVERIFY(!wired.controller.isPosting());

    QStringList bodies;
    for (const NotificationRequest &request : std::as_const(fake.posted))
        bodies << request.body;
    // Every frame was posted exactly once; a replacement is a post of its own and counts too.
    QCOMPARE(bodies.size(), burst);
    QStringList firstOfTheirId;
    for (int i = 0; i < burst; ++i) {
        // A repeat comes after the banner it replaces, perhaps after later ones too.
        if (repeats(i))
            QVERIFY(bodies.indexOf(QString::number(i)) > bodies.indexOf(QString::number(i - 1)));
        else
            firstOfTheirId << QString::number(i);
    }
    // A repeat may be overtaken while it waits for the id it needs, so repeats are taken out
    // before the strict comparison of the order.
    bodies.removeIf([&repeats](const QString &body) { return repeats(body.toInt()); });
    QCOMPARE(bodies, firstOfTheirId);
}

// On a bus that can start the server on demand, the first banner after an exit is what brings the
// next server up. That banner must already follow the new server's capabilities.
void NotificationControllerTest::serverStartedByTheNextBanner()
{
    const QString notifications = QStringLiteral("org.freedesktop.Notifications");
    const QString server = TestSupport::fixture(QStringLiteral("notification-server"));
    PrivateBus bus;
    // Registered but not running: the controller's first question makes the bus start this
    // program.
    QVERIFY(bus.addService(notifications, server, {QStringLiteral("--capabilities"), QStringLiteral("actions")}));
    QVERIFY(!bus.start().isEmpty());
    Wired wired(std::make_unique<FreedesktopNotificationService>(bus.connection()));
    QVERIFY(wired.bootstrapped());
    QCOMPARE(wired.lines, QStringList{granted});
    QCOMPARE(wired.controller.serverCapabilities(), QStringList{QStringLiteral("actions")});

    // The server exits; the next one the bus starts can reply in the banner.
    QVERIFY(bus.stopService(notifications));
    QVERIFY(bus.addService(notifications, server,
                           {QStringLiteral("--capabilities"), QStringLiteral("actions,inline-reply")}));
    // Waits until the controller has dropped the old capabilities with the old owner. Presenting
    // earlier could shape the banner for a server that has already gone.
    QTRY_VERIFY(wired.controller.serverCapabilities().isEmpty());
    wired.controller.present(frame(R"({"type":"notify","sender":"bob","body":"b","msgId":"m1"})"));
    // Only attaches to the server the bus has started; unlike the fixture it runs no process of
    // its own.
    const NotificationServerControl started(bus.connection());
    QTRY_COMPARE(started.calls().size(), 1);
    QVERIFY(wired.answered());
    const QJsonObject call = started.calls().at(0).toObject();
    // The old server offered "actions" alone, so this key shows that the request was built from
    // the new server's answer.
    QVERIFY(call.value(QStringLiteral("actions")).toVariant().toStringList().contains(QStringLiteral("inline-reply")));

    const auto id = static_cast<uint>(call.value(QStringLiteral("id")).toInt());
    started.invokeAction(id, QStringLiteral("default"));
    QTRY_VERIFY(!wired.opens.isEmpty());
    QCOMPARE(wired.opens, QStringList{QStringLiteral("bob")});
    // The click before did not end the banner for the controller: a reply to the same id still
    // finds its frame.
    started.reply(id, QStringLiteral("hi"));
    QTRY_VERIFY(!wired.replies.isEmpty());
    QCOMPARE(wired.replies.at(0).text, QStringLiteral("hi"));
    QCOMPARE(wired.replies.at(0).msgId.value_or(QString()), QStringLiteral("m1"));
}

void NotificationControllerTest::postThreadStartsWithTheFirstBanner()
{
    // Linux keeps 15 characters of a thread's name, and the text searched for has exactly that
    // length.
    const auto postThreads = [] { return TestSupport::threadsNamed("notification po"); };
    NotificationServerFixture server;
    QVERIFY(server.start({}));
    {
        // Asking the server what it shows is done on the main thread; a thread for the banners only once
        // there is one to send.
        Wired wired;
        QVERIFY(wired.bootstrapped());
        QCOMPARE(postThreads(), 0);
        wired.controller.present(frame(R"({"type":"notify","sender":"bob","body":"b"})"));
        QVERIFY(wired.answered());
        // The thread is still there after the answer has arrived; it is kept for further banners.
        QCOMPARE(postThreads(), 1);
    }
    // The controller has left its scope, and its thread must be gone by then: the count is taken
    // at once, without waiting.
    QCOMPARE(postThreads(), 0);
}

// The server answers Notify with an error. Its message has to appear in the log behind the fixed
// prefix, so a lost banner leaves a trace.
void NotificationControllerTest::refusedBannerIsLogged()
{
    NotificationServerFixture server;
    QVERIFY(server.start({QStringLiteral("--refuse-notify")}));
    Wired wired;
    QVERIFY(wired.bootstrapped());
    wired.controller.present(frame(R"({"type":"notify","sender":"bob","body":"b"})"));
    QTRY_COMPARE(wired.lines.size(), 2);
    QCOMPARE(wired.lines.at(1), QStringLiteral("notifications: add failed: banner refused"));
}

// No server runs on the bus. Both the bootstrap and the banner must end in a logged error, and the
// controller must still try to post after the failed authorization.
void NotificationControllerTest::absentServer()
{
    ScopedLogCapture capture;
    Wired wired;
    QVERIFY(wired.bootstrapped());
    QVERIFY2(wired.lines.at(0).startsWith(QStringLiteral("notifications: authorization error: ")),
             qPrintable(wired.lines.at(0)));
    // The error line has to go beyond its prefix, which means that some reason is given. Its
    // wording is left open, as it comes from the bus.
    QVERIFY(wired.lines.at(0).size() > QStringLiteral("notifications: authorization error: ").size());
    wired.controller.present(frame(R"({"type":"notify","sender":"bob","body":"b"})"));
    // Allows 30 seconds in place of the usual five, as a call to a missing service can take long
    // to fail.
    QTRY_COMPARE_WITH_TIMEOUT(wired.lines.size(), 2, 30000);
    QVERIFY2(wired.lines.at(1).startsWith(QStringLiteral("notifications: add failed: ")),
             qPrintable(wired.lines.at(1)));
    const QStringList notifyLines = capture->messages(QStringLiteral("notify"));
    // The setting is on through init(), so enrichment was wanted. The reason given differs from
    // that of a server which answers but shows no images.
    QVERIFY2(notifyLines.contains(QStringLiteral(
                 "comms-notif: updating(from:) unavailable (no notification server answered) — plain banner")),
             qPrintable(notifyLines.join(u'\n')));
}

// The reply windows are widgets and need a QApplication, which this macro creates when the test is
// built with Qt Widgets.
QTEST_MAIN(NotificationControllerTest)
#include "tst_notification_controller.moc"
