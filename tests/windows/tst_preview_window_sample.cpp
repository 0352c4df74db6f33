// The preview's built-in sample: its exact records, its times counted back from the moment it is built
// in the local calendar but written in UTC, and the strict reading that a broken sample cannot pass.
#include "state/Format.h"
#include "support/ScopedFormatEnvironment.h"
#include "windows/Native/NativeChatModel.h"
#include "windows/Native/NativeSampleData.h"

#include <QTest>
#include <QTimeZone>

using namespace Qt::Literals::StringLiterals;
using NativeSampleData::SampleState;

namespace {

SampleState sampleAt(const QDateTime &now)
{
    QString error;
    std::optional<SampleState> state = SampleState::decode(NativeSampleData::jsonAt(now), &error);
    if (!state)
        qFatal("sample does not read: %s", qPrintable(error));
    return std::move(*state);
}

QDateTime utc(const QString &createdAt)
{
    return QDateTime::fromString(createdAt, Qt::ISODate);
}

QStringList peersOf(const QList<NativeSession> &sessions)
{
    QStringList peers;
    for (const NativeSession &session : sessions)
        peers << session.peer;
    return peers;
}

} // namespace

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
    QCOMPARE(state.selfInfo, (SelfInfo{u"zembro"_s, u"9F2A 4C71 8E03 5Dd1 6B40 A9F8 2C13 7E5a"_s}));
    const QString connected = u"connected"_s;
    QCOMPARE(state.contacts,
             (QList<Contact>{{u"kestle"_s, u"3B7C 9A14 2E60 8F5d 1C92 7A03 4D18 6E2b"_s, connected},
                             {u"team-aurora"_s, u"5E1F 8C20 7B94 3A6d 2F80 1D47 9C53 8A4e"_s, connected},
                             {u"svc-power"_s, u"7A4D 2F18 9E03 6C5b 4B71 8A29 1D60 3F7c"_s, connected}}));
    QCOMPARE(state.pending, (QList<PendingConnect>{{u"varnet"_s, u"1C8E 4A92 7F30 5B6d 8D24 9A17 2E40 6C3b"_s}}));

    QStringList rows;
    for (const Message &message : state.messages) {
        QCOMPARE(message.status, std::optional(u"delivered"_s));
        QVERIFY2(message.createdAt.endsWith(u'Z'), qPrintable(message.createdAt));
        rows << message.id + u' ' + message.peer + u' ' + message.direction + u' ' + message.type;
    }
    QCOMPARE(rows, (QStringList{u"m-kestle-1 kestle in text"_s, u"m-kestle-2 kestle out text"_s,
                                u"m-kestle-3 kestle in agent.finding"_s, u"m-kestle-4 kestle out text"_s,
                                u"m-kestle-5 kestle in text"_s, u"m-team-1 team-aurora in agent.task"_s,
                                u"m-team-2 team-aurora out text"_s, u"m-team-3 team-aurora in agent.discussion"_s,
                                u"m-svc-1 svc-power in bill_notice"_s, u"m-svc-2 svc-power out text"_s}));
    QCOMPARE(state.messages[8].content.find(u"text")->toString(),
             u"您 6 月的电费账单已生成：¥186.40，缴费截止 6 月 28 日。"_s);
    // Built once: the same moments however often it is read.
    QCOMPARE(&NativeSampleData::state(), &state);
}

void PreviewSampleTest::conversationsNewestFirstWithTheNewestChosen()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const SampleState state = sampleAt(now);
    const NativeChatModel model(state.selfInfo, state.contacts, state.messages, state.pending);
    const QList<NativeSession> sessions = model.filteredSessions();
    QCOMPARE(peersOf(sessions), (QStringList{u"kestle"_s, u"team-aurora"_s, u"svc-power"_s}));
    QList<qint64> minutesAgo;
    for (const NativeSession &session : sessions)
        minutesAgo << (now.toSecsSinceEpoch() - utc(session.last->createdAt).toSecsSinceEpoch()) / 60;
    QCOMPARE(minutesAgo, (QList<qint64>{8, 92, 280}));
    QCOMPARE(model.route(), std::optional(NativeRoute::conversation(u"kestle"_s)));
    QVERIFY(model.conversation(u"varnet"_s).isEmpty());
}

void PreviewSampleTest::richContentReadsAsTheServerWritesIt()
{
    const SampleState &state = NativeSampleData::state();
    const JSONValue &finding = state.messages[2].content;
    QCOMPARE(finding.find(u"title")->toString(), u"新缓存策略让 p95 延迟下降 38%"_s);
    const auto findingParts = finding.find(u"parts")->toArray();
    QCOMPARE(findingParts.size(), std::size_t(2));
    QCOMPARE(findingParts[0].find(u"text")->toString(),
             u"把内容哈希做成缓存键之后，重复处理基本归零。这是核对脚本："_s);
    const JSONValue &code = findingParts[1];
    QCOMPARE(code.find(u"kind")->toString(), u"code"_s);
    const QString lang = code.find(u"lang")->toString();
    QCOMPARE(lang, lang.toLower());
    QVERIFY(code.find(u"path")->toString().startsWith(u"CacheKey."_s));
    const QStringList lines = code.find(u"code")->toString().split(u'\n');
    QCOMPARE(lines.size(), 5);
    QVERIFY(!lines.last().isEmpty()); // no newline at the end
    for (int body = 1; body <= 3; ++body)
        QVERIFY2(lines[body].startsWith(u' '), qPrintable(lines[body]));

    const JSONValue &task = state.messages[5].content;
    QCOMPARE(task.find(u"name")->toString(), u"Sprint 收尾：剩 3 个阻塞项需要决策"_s);
    QCOMPARE(task.find(u"task")->toString(), u"Sprint 收尾"_s);

    const auto discussionParts = state.messages[7].content.find(u"parts")->toArray();
    QCOMPARE(discussionParts.size(), std::size_t(2));
    const JSONValue *data = discussionParts[1].find(u"json");
    QVERIFY(data);
    QCOMPARE(data->find(u"on_track")->type(), JSONValue::Type::Number);
    QCOMPARE(data->find(u"on_track")->toDouble(), 7.0);
    const auto risks = data->find(u"high_risk")->toArray();
    QCOMPARE(risks.size(), std::size_t(2));
    QCOMPARE(risks[1].find(u"owner")->toString(), u"@trisko"_s);
    QCOMPARE(risks[1].find(u"eta_days")->toDouble(), 1.0);
    QCOMPARE(data->find(u"recommendation")->toString(), u"先解 @trisko 的签名审批（1 天），可解锁后续 3 项"_s);
}

void PreviewSampleTest::timesAreLocalMomentsWrittenInUtc_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QDateTime>("now"); // local to the zone
    QTest::addColumn<QString>("firstMessage");

    const auto at = [](const QByteArray &zone, int day, int hour) {
        return QDateTime(QDate(2025, 6, day), QTime(hour, 0), QTimeZone(zone));
    };
    QTest::newRow("east of UTC") << "Asia/Kolkata"_ba << at("Asia/Kolkata", 15, 10) << u"2025-06-14T03:44:00Z"_s;
    QTest::newRow("east, on the previous UTC date")
        << "Pacific/Auckland"_ba << at("Pacific/Auckland", 15, 8) << u"2025-06-13T21:14:00Z"_s;
    QTest::newRow("west of UTC") << "America/Los_Angeles"_ba << at("America/Los_Angeles", 15, 22)
                                 << u"2025-06-14T16:14:00Z"_s;
    QTest::newRow("first of the month") << "UTC"_ba << at("UTC", 1, 12) << u"2025-05-31T09:14:00Z"_s;
}

void PreviewSampleTest::timesAreLocalMomentsWrittenInUtc()
{
    QFETCH(QByteArray, zone);
    QFETCH(QDateTime, now);
    QFETCH(QString, firstMessage);
    const SampleState state = sampleAt(now);
    QCOMPARE(state.messages[0].createdAt, firstMessage);
    QCOMPARE(state.messages[1].createdAt, utc(firstMessage).addSecs(240).toString(Qt::ISODate));
    QCOMPARE(state.messages[4].createdAt, now.addSecs(-480).toUTC().toString(Qt::ISODate));

    const QTimeZone timeZone(zone);
    const QDateTime shown = utc(state.messages[0].createdAt).toTimeZone(timeZone);
    QCOMPARE(shown.time(), QTime(9, 14));
    QCOMPARE(shown.date(), now.date().addDays(-1));
    const ScopedFormatEnvironment environment({now, timeZone, QLocale(QLocale::Chinese, QLocale::China)});
    QCOMPARE(Format::daySeparator(state.messages[0].createdAt), u"昨天"_s);
    QCOMPARE(Format::daySeparator(state.messages[4].createdAt), u"今天"_s);
}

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
    const QString yesterday = u"2025-3-11"_s;
    const QString today = u"2025-3-12"_s;
    QCOMPARE(days, (QStringList{yesterday, yesterday, today, today, today, yesterday, yesterday, yesterday, yesterday,
                                yesterday}));
}

void PreviewSampleTest::brokenSampleDoesNotRead_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("error");

    const QByteArray self = R"("self": {"handle": "me", "fingerprint": "F"})";
    const QByteArray contact = R"({"handle": "bob", "fingerprint": "B"})";
    const auto document = [](const QList<QByteArray> &members) { return "{" + members.join(", ") + "}"; };
    QTest::newRow("complete") << document({self, R"("contacts": [)" + contact + "]", R"("messages": [])",
                                           R"("pending": [])"})
                              << QString();
    QTest::newRow("no pending key") << document({self, R"("contacts": [])", R"("messages": [])"})
                                    << u"key \"pending\" is missing or not an array"_s;
    QTest::newRow("contacts not a list") << document(
                                                {self, R"("contacts": {})", R"("messages": [])", R"("pending": [])"})
                                         << u"key \"contacts\" is missing or not an array"_s;
    QTest::newRow("one contact without fingerprint")
        << document({self, R"("contacts": [)" + contact + R"(, {"handle": "eve"}])", R"("messages": [])",
                     R"("pending": [])"})
        << u"element 1 of \"contacts\" does not read"_s;
    QTest::newRow("message without content")
        << document({self, R"("contacts": [])",
                     R"("messages": [{"id": "1", "peer": "bob", "direction": "in", "type": "text",
                                      "createdAt": "2025-01-01T00:00:00Z"}])",
                     R"("pending": [])"})
        << u"element 0 of \"messages\" does not read"_s;
    QTest::newRow("no self") << document({R"("contacts": [])", R"("messages": [])", R"("pending": [])"})
                             << u"key \"self\" is missing or does not read"_s;
    QTest::newRow("not JSON") << QByteArray("{\"self\": ") << u"not one JSON object"_s;
}

void PreviewSampleTest::brokenSampleDoesNotRead()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, error);
    QString reported;
    const std::optional<SampleState> state = SampleState::decode(json, &reported);
    QCOMPARE(state.has_value(), error.isEmpty());
    QCOMPARE(reported, error);
}

QTEST_GUILESS_MAIN(PreviewSampleTest)
#include "tst_preview_window_sample.moc"
