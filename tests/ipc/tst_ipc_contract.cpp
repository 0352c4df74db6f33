/*
 * Checks the fixed text formats the notifier and its peers agree on: where the socket path comes
 * from, which lines decode into a frame, and the exact bytes that outgoing frames encode to.
 * Functions ending in _data fill a table, and Qt Test runs the function of the same name once for
 * each row. No socket is opened here; the contract's functions are called directly. The path test
 * changes the process environment, which the other tests share, so it puts HOME back before it
 * compares.
 */
#include "ipc/IPCContract.h"

#include <QTest>
#include <QUuid>

#include <optional>

// A table cell is stored as a metatype, so an optional needs this declaration before addColumn and
// QFETCH accept it. The optional lets a row tell an unset variable from an empty one.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<bool>)

class IpcContractTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void socketPath_data();
    void socketPath();
    void decode_data();
    void decode();
    void decodeReadsEveryField();
    void encode_data();
    void encode();
    void recentItemsAreUniqueAndUnread();
};

void IpcContractTest::socketPath_data()
{
    QTest::addColumn<std::optional<QString>>("quillmoteHome");
    QTest::addColumn<std::optional<QString>>("home");
    QTest::addColumn<QString>("expected");
    QTest::newRow("override") << std::optional(QStringLiteral("/tmp/q")) << std::optional(QStringLiteral("/home/u"))
                              << QStringLiteral("/tmp/q/notifier.sock");
    // The directory and the file name are joined as plain text: "/tmp/q/" plus "/notifier.sock"
    // keeps both slashes, which the file system reads as one.
    QTest::newRow("trailing slash kept") << std::optional(QStringLiteral("/tmp/q/"))
                                         << std::optional(QStringLiteral("/home/u"))
                                         << QStringLiteral("/tmp/q//notifier.sock");
    // An override that is set but empty counts as unset, so the path falls back to HOME.
    QTest::newRow("empty override") << std::optional(QString()) << std::optional(QStringLiteral("/home/u"))
                                    << QStringLiteral("/home/u/.quillmote/notifier.sock");
    QTest::newRow("unset override") << std::optional<QString>() << std::optional(QStringLiteral("/home/u"))
                                    << QStringLiteral("/home/u/.quillmote/notifier.sock");
    // An empty HOME gets no further fallback: the path then starts at the root.
    QTest::newRow("empty home") << std::optional<QString>() << std::optional(QString())
                                << QStringLiteral("/.quillmote/notifier.sock");
}

void IpcContractTest::socketPath()
{
    QFETCH(std::optional<QString>, quillmoteHome);
    QFETCH(std::optional<QString>, home);
    QFETCH(QString, expected);
    const QByteArray savedHome = qgetenv("HOME");
    // An unset optional removes the variable, while an empty string sets it to an empty value. The
    // rows depend on that difference.
    auto apply = [](const char *name, const std::optional<QString> &value) {
        if (value)
            qputenv(name, value->toUtf8());
        else
            qunsetenv(name);
    };
    apply("QUILLMOTE_HOME", quillmoteHome);
    apply("HOME", home);
    const QString path = IPCPath::socketPath();
    // The environment is put back before the comparison, because a failing QCOMPARE returns at
    // once and would leave this row's values to the tests after it.
    qunsetenv("QUILLMOTE_HOME");
    qputenv("HOME", savedHome);
    QCOMPARE(path, expected);
}

void IpcContractTest::decode_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("decodes");
    QTest::newRow("minimal") << QByteArray(R"({"type":"notify","sender":"a","body":"b"})") << true;
    QTest::newRow("extra keys ignored") << QByteArray(R"({"type":"notify","sender":"a","body":"b","x":[1]})") << true;
    QTest::newRow("nulls for optionals")
        << QByteArray(
               R"({"type":"notify","sender":"a","body":"b","title":null,"msgId":null,"focused":null,"hasCode":null,"codeText":null})")
        << true;
    QTest::newRow("carriage return is white space")
        << QByteArray("{\"type\":\"notify\",\"sender\":\"a\",\"body\":\"b\"}\r") << true;
    // decode() takes a frame of another type as well; dropping it is left to the receiver.
    QTest::newRow("other type decodes") << QByteArray(R"({"type":"reply","sender":"a","body":"b"})") << true;
    QTest::newRow("missing body") << QByteArray(R"({"type":"notify","sender":"a"})") << false;
    QTest::newRow("null sender") << QByteArray(R"({"type":"notify","sender":null,"body":"b"})") << false;
    QTest::newRow("number for string") << QByteArray(R"({"type":"notify","sender":7,"body":"b"})") << false;
    QTest::newRow("number for title") << QByteArray(R"({"type":"notify","sender":"a","body":"b","title":1})") << false;
    // Values are not converted: 1 does not pass for true, nor "true" in the next row.
    QTest::newRow("1 for boolean") << QByteArray(R"({"type":"notify","sender":"a","body":"b","focused":1})") << false;
    QTest::newRow("string for boolean") << QByteArray(R"({"type":"notify","sender":"a","body":"b","hasCode":"true"})")
                                        << false;
    QTest::newRow("key case matters") << QByteArray(R"({"Type":"notify","sender":"a","body":"b"})") << false;
    QTest::newRow("array") << QByteArray(R"([{"type":"notify","sender":"a","body":"b"}])") << false;
    QTest::newRow("truncated") << QByteArray(R"({"type":"notify","sender":"a","bo)") << false;
    QTest::newRow("invalid utf-8") << QByteArray("{\"type\":\"notify\",\"sender\":\"\xff\",\"body\":\"b\"}") << false;
    // The length is given because a QByteArray built from the bare literal would end at its first
    // NUL and be empty.
    QTest::newRow("binary") << QByteArray("\x00\x01\x02", 3) << false;
    const QByteArray minimal = R"({"type":"notify","sender":"a","body":"b"})";
    // Bytes after the closing brace spoil the line even behind a NUL, so a parser that stops at
    // the NUL would fail this row.
    QTest::newRow("NUL and junk after the frame") << minimal + QByteArray("\0junk", 5) << false;
    QTest::newRow("NUL after the frame") << minimal + QByteArray(1, '\0') << false;
    // The frame's own object is the first level, so 511 arrays inside it make 512, the deepest
    // nesting that decodes. One array more, in the next row, is refused.
    QTest::newRow("nested 512 deep") << QByteArray(R"({"type":"notify","sender":"a","body":"b","x":)") +
                                            QByteArray(511, '[') + QByteArray(511, ']') + '}'
                                     << true;
    QTest::newRow("nested 513 deep") << QByteArray(R"({"type":"notify","sender":"a","body":"b","x":)") +
                                            QByteArray(512, '[') + QByteArray(512, ']') + '}'
                                     << false;
}

// Compares only whether the line decodes; the values that come out are checked in
// decodeReadsEveryField().
void IpcContractTest::decode()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, decodes);
    QCOMPARE(NotifyFrame::decode(line).has_value(), decodes);
}

void IpcContractTest::decodeReadsEveryField()
{
    // Every optional field is set here. The false in "focused" must come back as a set false, not
    // as unset, and the escaped slash in "codeText" as a plain one.
    const auto frame = NotifyFrame::decode(
        R"({"type":"notify","sender":"bob","title":"T","body":"你好","msgId":"m1","focused":false,"hasCode":true,"codeText":"ls \/"})");
    QVERIFY(frame);
    QCOMPARE(frame->sender, QStringLiteral("bob"));
    QCOMPARE(frame->title, std::optional(QStringLiteral("T")));
    QCOMPARE(frame->body, QStringLiteral("你好"));
    QCOMPARE(frame->msgId, std::optional(QStringLiteral("m1")));
    QCOMPARE(frame->focused, std::optional(false));
    QCOMPARE(frame->hasCode, std::optional(true));
    QCOMPARE(frame->codeText, std::optional(QStringLiteral("ls /")));
    QCOMPARE(frame->displayTitle(), QStringLiteral("T"));

    // Only a missing title falls back to "@" and the sender; an empty title, as in the next frame,
    // is shown as it is.
    const auto untitled = NotifyFrame::decode(R"({"type":"notify","sender":"bob","body":""})");
    QCOMPARE(untitled->displayTitle(), QStringLiteral("@bob"));
    const auto emptyTitle = NotifyFrame::decode(R"({"type":"notify","sender":"bob","title":"","body":""})");
    QCOMPARE(emptyTitle->displayTitle(), QString());
}

// The two frame types share one table because each row encodes its frame while the table is built
// and stores just the bytes. The expected lines fix the key order, which is alphabetical, and the
// escaped slash.
void IpcContractTest::encode_data()
{
    QTest::addColumn<QByteArray>("encoded");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("reply with slash") << ReplyFrame{.sender = QStringLiteral("a"),
                                                    .text = QStringLiteral("1/2"),
                                                    .msgId = QStringLiteral("m")}
                                             .encode()
                                      << QByteArray(R"({"msgId":"m","sender":"a","text":"1\/2","type":"reply"})");
    // An unset id leaves its key out, and the Chinese character goes out as its three UTF-8 bytes,
    // not as an escape.
    QTest::newRow("reply chinese, no id")
        << ReplyFrame{.sender = QStringLiteral("a"), .text = QStringLiteral("好"), .msgId = {}}.encode()
        << QByteArray("{\"sender\":\"a\",\"text\":\"\xe5\xa5\xbd\",\"type\":\"reply\"}");
    // An optional that holds an empty string is still set, so the key stays with an empty value.
    QTest::newRow("reply empty id kept")
        << ReplyFrame{.sender = QStringLiteral("a"), .text = QStringLiteral("x"), .msgId = QString()}.encode()
        << QByteArray(R"({"msgId":"","sender":"a","text":"x","type":"reply"})");
    QTest::newRow("fill") << FillFrame{.text = QStringLiteral("git push"), .msgId = QStringLiteral("m")}.encode()
                          << QByteArray(R"({"msgId":"m","text":"git push","type":"fill"})");
    // The line feed in the text becomes a backslash and an "n". A raw one would end the line, and
    // with it the frame, too early.
    QTest::newRow("fill without id") << FillFrame{.text = QStringLiteral("a\nb"), .msgId = {}}.encode()
                                     << QByteArray(R"({"text":"a\nb","type":"fill"})");
}

void IpcContractTest::encode()
{
    QFETCH(QByteArray, encoded);
    QFETCH(QByteArray, expected);
    QCOMPARE(encoded, expected);
}

void IpcContractTest::recentItemsAreUniqueAndUnread()
{
    // Both items are made from the same input, so only the generated id can tell them apart.
    const RecentItem a = RecentItem::make(QStringLiteral("s"), QStringLiteral("@s"), QStringLiteral("b"));
    const RecentItem b = RecentItem::make(QStringLiteral("s"), QStringLiteral("@s"), QStringLiteral("b"));
    QVERIFY(a.id != b.id);
    QVERIFY(!QUuid::fromString(a.id).isNull());
    QVERIFY(!a.read);
    // Stamped without a look at the local time zone, which costs a file check for every message.
    QCOMPARE(a.at.timeSpec(), Qt::UTC);
    // The difference is taken without its sign, so a stamp a minute ahead fails just like one a
    // minute behind.
    QVERIFY(qAbs(a.at.secsTo(QDateTime::currentDateTimeUtc())) < 60);
}

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(IpcContractTest)
#include "tst_ipc_contract.moc"
