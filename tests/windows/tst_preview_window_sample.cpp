// The preview's built-in sample: its exact records, its times counted back from the moment it is built
// in the local calendar but written in UTC, and the strict reading that a broken sample cannot pass.
#include "state/Format.h"
#include "support/ScopedFormatEnvironment.h"
#include "windows/Native/NativeChatModel.h"
#include "windows/Native/NativeSampleData.h"

#include <QTest>
#include <QTimeZone>

using NativeSampleData::SampleState;

namespace {

// Builds the sample for one fixed moment and reads it with the same strict decode that the broken
// documents below go through. A helper that returns a value cannot use QVERIFY, so a sample that
// does not read ends the whole run through qFatal, with the reason in the message.
SampleState sampleAt(const QDateTime &now)
{
    QString error;
    std::optional<SampleState> state = SampleState::decode(NativeSampleData::jsonAt(now), &error);
    if (!state)
        qFatal("sample does not read: %s", qPrintable(error));
    // `*state` is an lvalue inside the optional, so without the move the whole sample would be
    // copied on return.
    return std::move(*state);
}

// The trailing Z in the text gives a UTC date-time, so differences and zone conversions start from
// the right moment whatever the machine's own zone.
QDateTime utc(const QString &createdAt)
{
    return QDateTime::fromString(createdAt, Qt::ISODate);
}

// Keeps the order of the sessions, so comparing the result with a list checks the sorting as well
// as the names.
QStringList peersOf(const QList<NativeSession> &sessions)
{
    QStringList peers;
    for (const NativeSession &session : sessions)
        peers << session.peer;
    return peers;
}

} // namespace

// Cases that depend on the time build their own sample with sampleAt(), while those that look only
// at the content share the one from NativeSampleData::state(). Each slot ending in `_data` fills
// the rows for the slot of the same name.
class PreviewSampleTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void recordsAreTheSample();
    void conversationsNewestFirstWithTheNewestChosen();
    void richContentReadsAsTheServerWritesIt();
    void timesAreLocalMomentsWrittenInUtc_data();
    void timesAreLocalMomentsWrittenInUtc();
    void earlyMorningMomentsJoinYesterday();
    void brokenSampleDoesNotRead_data();
    void brokenSampleDoesNotRead();
};

void PreviewSampleTest::recordsAreTheSample()
{
    const SampleState &state = NativeSampleData::state();
    QCOMPARE(state.selfInfo,
             (SelfInfo{QStringLiteral("zembro"), QStringLiteral("9F2A 4C71 8E03 5Dd1 6B40 A9F8 2C13 7E5a")}));
    const QString connected = QStringLiteral("connected");
    QCOMPARE(state.contacts,
             (QList<Contact>{
                 {QStringLiteral("kestle"), QStringLiteral("3B7C 9A14 2E60 8F5d 1C92 7A03 4D18 6E2b"), connected},
                 {QStringLiteral("team-aurora"), QStringLiteral("5E1F 8C20 7B94 3A6d 2F80 1D47 9C53 8A4e"), connected},
                 {QStringLiteral("svc-power"), QStringLiteral("7A4D 2F18 9E03 6C5b 4B71 8A29 1D60 3F7c"), connected}}));
    QCOMPARE(state.pending, (QList<PendingConnect>{{QStringLiteral("varnet"),
                                                    QStringLiteral("1C8E 4A92 7F30 5B6d 8D24 9A17 2E40 6C3b")}}));

    // One line of text per message lets a single comparison cover ids, peers, directions, types
    // and order. Other cases pick messages by index and depend on this order: 0 to 4 are kestle's,
    // 5 to 7 are team-aurora's, 8 and 9 are svc-power's.
    QStringList rows;
    for (const Message &message : state.messages) {
        QCOMPARE(message.status, std::optional(QStringLiteral("delivered")));
        QVERIFY2(message.createdAt.endsWith(u'Z'), qPrintable(message.createdAt));
        rows << message.id + u' ' + message.peer + u' ' + message.direction + u' ' + message.type;
    }
    QCOMPARE(
        rows,
        (QStringList{
            QStringLiteral("m-kestle-1 kestle in text"), QStringLiteral("m-kestle-2 kestle out text"),
            QStringLiteral("m-kestle-3 kestle in agent.finding"), QStringLiteral("m-kestle-4 kestle out text"),
            QStringLiteral("m-kestle-5 kestle in text"), QStringLiteral("m-team-1 team-aurora in agent.task"),
            QStringLiteral("m-team-2 team-aurora out text"), QStringLiteral("m-team-3 team-aurora in agent.discussion"),
            QStringLiteral("m-svc-1 svc-power in bill_notice"), QStringLiteral("m-svc-2 svc-power out text")}));
    QCOMPARE(state.messages[8].content.find(u"text")->toString(),
             QStringLiteral("您 6 月的电费账单已生成：¥186.40，缴费截止 6 月 28 日。"));
    // Built once: the same moments however often it is read.
    QCOMPARE(&NativeSampleData::state(), &state);
}

void PreviewSampleTest::conversationsNewestFirstWithTheNewestChosen()
{
    // Taken once and used both to build the sample and to measure the ages, so a slow run cannot
    // shift the minutes.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const SampleState state = sampleAt(now);
    const NativeChatModel model(state.selfInfo, state.contacts, state.messages, state.pending);
    const QList<NativeSession> sessions = model.filteredSessions();
    QCOMPARE(peersOf(sessions),
             (QStringList{QStringLiteral("kestle"), QStringLiteral("team-aurora"), QStringLiteral("svc-power")}));
    QList<qint64> minutesAgo;
    // Both sides are whole seconds and the division drops any remainder: a last message 5520
    // seconds back gives 92.
    for (const NativeSession &session : sessions)
        minutesAgo << (now.toSecsSinceEpoch() - utc(session.last->createdAt).toSecsSinceEpoch()) / 60;
    QCOMPARE(minutesAgo, (QList<qint64>{8, 92, 280}));
    QCOMPARE(model.route(), std::optional(NativeRoute::conversation(QStringLiteral("kestle"))));
    // varnet appears only as a pending request, so it has no messages and must not turn into a
    // conversation.
    QVERIFY(model.conversation(QStringLiteral("varnet")).isEmpty());
}

void PreviewSampleTest::richContentReadsAsTheServerWritesIt()
{
    const SampleState &state = NativeSampleData::state();
    const JSONValue &finding = state.messages[2].content;
    QCOMPARE(finding.find(u"title")->toString(), QStringLiteral("新缓存策略让 p95 延迟下降 38%"));
    const auto findingParts = finding.find(u"parts")->toArray();
    QCOMPARE(findingParts.size(), std::size_t(2));
    QCOMPARE(findingParts[0].find(u"text")->toString(),
             QStringLiteral("把内容哈希做成缓存键之后，重复处理基本归零。这是核对脚本："));
    const JSONValue &code = findingParts[1];
    QCOMPARE(code.find(u"kind")->toString(), QStringLiteral("code"));
    const QString lang = code.find(u"lang")->toString();
    // Checks that the language name is in lower case without tying the test to one language.
    QCOMPARE(lang, lang.toLower());
    QVERIFY(code.find(u"path")->toString().startsWith(QStringLiteral("CacheKey.")));
    const QStringList lines = code.find(u"code")->toString().split(u'\n');
    // This has to come before the loop: a failed QCOMPARE leaves the function, so `lines[1]` to
    // `lines[3]` are read only when they exist.
    QCOMPARE(lines.size(), 5);
    // Splitting text that ends in a newline would leave an empty last item.
    QVERIFY(!lines.last().isEmpty()); // no newline at the end
    // The three lines between the first and the last must keep their indentation through the JSON.
    for (int body = 1; body <= 3; ++body)
        QVERIFY2(lines[body].startsWith(u' '), qPrintable(lines[body]));

    const JSONValue &task = state.messages[5].content;
    QCOMPARE(task.find(u"name")->toString(), QStringLiteral("Sprint 收尾：剩 3 个阻塞项需要决策"));
    QCOMPARE(task.find(u"task")->toString(), QStringLiteral("Sprint 收尾"));

    const auto discussionParts = state.messages[7].content.find(u"parts")->toArray();
    QCOMPARE(discussionParts.size(), std::size_t(2));
    // find() gives a pointer, checked here because everything below reads through it.
    const JSONValue *data = discussionParts[1].find(u"json");
    QVERIFY(data);
    // The type is compared apart from the value, so the count has to be a JSON number and not text
    // that looks like one.
    QCOMPARE(data->find(u"on_track")->type(), JSONValue::Type::Number);
    QCOMPARE(data->find(u"on_track")->toDouble(), 7.0);
    const auto risks = data->find(u"high_risk")->toArray();
    QCOMPARE(risks.size(), std::size_t(2));
    QCOMPARE(risks[1].find(u"owner")->toString(), QStringLiteral("@trisko"));
    QCOMPARE(risks[1].find(u"eta_days")->toDouble(), 1.0);
    QCOMPARE(data->find(u"recommendation")->toString(),
             QStringLiteral("先解 @trisko 的签名审批（1 天），可解锁后续 3 项"));
}

// Each row gives a zone, a local `now` in it and the UTC text expected for the first message,
// which stands at 09:14 local time on the day before `now`.
void PreviewSampleTest::timesAreLocalMomentsWrittenInUtc_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QDateTime>("now"); // local to the zone
    QTest::addColumn<QString>("firstMessage");

    // Every row lies in June 2025, so only the day and the hour vary.
    const auto at = [](const QByteArray &zone, int day, int hour) {
        return QDateTime(QDate(2025, 6, day), QTime(hour, 0), QTimeZone(zone));
    };
    // Kolkata is 5:30 ahead of UTC, so 09:14 on the 14th is written as 03:44Z on the same date.
    QTest::newRow("east of UTC") << QByteArrayLiteral("Asia/Kolkata") << at("Asia/Kolkata", 15, 10)
                                 << QStringLiteral("2025-06-14T03:44:00Z");
    // At 08:00 on the 15th in Auckland, 12 hours ahead, it is still the 14th in UTC. The local day
    // before is the 14th, and its 09:14 is 21:14Z on the 13th.
    QTest::newRow("east, on the previous UTC date")
        << QByteArrayLiteral("Pacific/Auckland") << at("Pacific/Auckland", 15, 8)
        << QStringLiteral("2025-06-13T21:14:00Z");
    // At 22:00 on the 15th in Los Angeles, 7 hours behind, UTC has already reached the 16th.
    // Stepping back from the UTC date would give the 15th instead of the 14th.
    QTest::newRow("west of UTC") << QByteArrayLiteral("America/Los_Angeles") << at("America/Los_Angeles", 15, 22)
                                 << QStringLiteral("2025-06-14T16:14:00Z");
    // The day before the 1st must cross into the previous month, here to 31 May.
    QTest::newRow("first of the month") << QByteArrayLiteral("UTC") << at("UTC", 1, 12)
                                        << QStringLiteral("2025-05-31T09:14:00Z");
}

void PreviewSampleTest::timesAreLocalMomentsWrittenInUtc()
{
    QFETCH(QByteArray, zone);
    QFETCH(QDateTime, now);
    QFETCH(QString, firstMessage);
    const SampleState state = sampleAt(now);
    QCOMPARE(state.messages[0].createdAt, firstMessage);
    // The second message follows the first by four minutes, at 09:18 local time.
    QCOMPARE(state.messages[1].createdAt, utc(firstMessage).addSecs(240).toString(Qt::ISODate));
    // Unlike the first two, the fifth message is counted back from `now` itself: 480 seconds, with
    // no fixed time of day.
    QCOMPARE(state.messages[4].createdAt, now.addSecs(-480).toUTC().toString(Qt::ISODate));

    const QTimeZone timeZone(zone);
    const QDateTime shown = utc(state.messages[0].createdAt).toTimeZone(timeZone);
    QCOMPARE(shown.time(), QTime(9, 14));
    QCOMPARE(shown.date(), now.date().addDays(-1));
    // Pins the current moment, the zone and the language for Format, so the labels below do not
    // depend on the machine that runs the test.
    const ScopedFormatEnvironment environment({now, timeZone, QLocale(QLocale::Chinese, QLocale::China)});
    QCOMPARE(Format::daySeparator(state.messages[0].createdAt), QStringLiteral("昨天"));
    QCOMPARE(Format::daySeparator(state.messages[4].createdAt), QStringLiteral("今天"));
}

// Messages counted back from `now` can cross midnight. At 01:30, kestle's last message, 8 minutes
// old, is from 01:22 today, while team-aurora's last, 92 minutes old, is from 23:58 the day
// before.
void PreviewSampleTest::earlyMorningMomentsJoinYesterday()
{
    const QTimeZone zone("Europe/Berlin");
    const QDateTime now(QDate(2025, 3, 12), QTime(1, 30), zone);
    const SampleState state = sampleAt(now);
    const ScopedFormatEnvironment environment({now, zone, QLocale(QLocale::Chinese, QLocale::China)});
    QStringList days;
    for (const Message &message : state.messages)
        days << Format::dayKey(message.createdAt);
    // Ninety minutes and more back from half past one fall on the day of the first two messages.
    const QString yesterday = QStringLiteral("2025-3-11");
    // Day keys carry no leading zeros, so March is 3 and not 03.
    const QString today = QStringLiteral("2025-3-12");
    QCOMPARE(days, (QStringList{yesterday, yesterday, today, today, today, yesterday, yesterday, yesterday, yesterday,
                                yesterday}));
}

void PreviewSampleTest::brokenSampleDoesNotRead_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("error");

    // The smallest members that still read. The contact has no status, and the complete row shows
    // that it is accepted without one.
    const QByteArray self = R"("self": {"handle": "me", "fingerprint": "F"})";
    const QByteArray contact = R"({"handle": "bob", "fingerprint": "B"})";
    const auto document = [](const QList<QByteArray> &members) { return "{" + members.join(", ") + "}"; };
    // The control row: it must read, so the failures in the other rows come from what each of them
    // changes.
    QTest::newRow("complete") << document({self, R"("contacts": [)" + contact + "]", R"("messages": [])",
                                           R"("pending": [])"})
                              << QString();
    QTest::newRow("no pending key") << document({self, R"("contacts": [])", R"("messages": [])"})
                                    << QStringLiteral("key \"pending\" is missing or not an array");
    // A key of the wrong type is reported in the same words as a missing one.
    QTest::newRow("contacts not a list") << document(
                                                {self, R"("contacts": {})", R"("messages": [])", R"("pending": [])"})
                                         << QStringLiteral("key \"contacts\" is missing or not an array");
    // Elements are counted from 0: bob reads as element 0 and eve, without a fingerprint, fails as
    // element 1. One bad element rejects the whole document.
    QTest::newRow("one contact without fingerprint")
        << document({self, R"("contacts": [)" + contact + R"(, {"handle": "eve"}])", R"("messages": [])",
                     R"("pending": [])"})
        << QStringLiteral("element 1 of \"contacts\" does not read");
    QTest::newRow("message without content")
        << document({self, R"("contacts": [])",
                     R"("messages": [{"id": "1", "peer": "bob", "direction": "in", "type": "text",
                                      "createdAt": "2025-01-01T00:00:00Z"}])",
                     R"("pending": [])"})
        << QStringLiteral("element 0 of \"messages\" does not read");
    QTest::newRow("no self") << document({R"("contacts": [])", R"("messages": [])", R"("pending": [])"})
                             << QStringLiteral("key \"self\" is missing or does not read");
    // The text breaks off after the first key, so it fails as JSON before any key is looked at.
    QTest::newRow("not JSON") << QByteArray("{\"self\": ") << QStringLiteral("not one JSON object");
}

// An empty `error` marks a row that must read. The two comparisons then require a state exactly
// when no error is expected, and the exact message otherwise, so a successful read must also leave
// `reported` empty.
void PreviewSampleTest::brokenSampleDoesNotRead()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, error);
    QString reported;
    const std::optional<SampleState> state = SampleState::decode(json, &reported);
    QCOMPARE(state.has_value(), error.isEmpty());
    QCOMPARE(reported, error);
}

// No widget is created here, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(PreviewSampleTest)
#include "tst_preview_window_sample.moc"
