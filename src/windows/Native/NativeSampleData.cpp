/*
 * Produces the sample by sending a fixed JSON text through the record readers. state() has
 * jsonAt() put ten times into the template, decode() parses the result, and readList() turns each
 * array into records. The first part that does not read ends the decoding, and state() then stops
 * the process. The clock is read once, at the first call of state(), so the sample's times stay
 * fixed from then on while the real time moves away from them.
 */
#include "windows/Native/NativeSampleData.h"

#include <QTime>
#include <QTimeZone>

#include <array>

namespace NativeSampleData {

namespace {

// %1 … %10 are the createdAt texts of the ten messages, in order.
constexpr const char *sampleTemplate = R"json({
  "self": {"handle": "zembro", "fingerprint": "9F2A 4C71 8E03 5Dd1 6B40 A9F8 2C13 7E5a"},
  "contacts": [
    {"handle": "kestle", "fingerprint": "3B7C 9A14 2E60 8F5d 1C92 7A03 4D18 6E2b", "status": "connected"},
    {"handle": "team-aurora", "fingerprint": "5E1F 8C20 7B94 3A6d 2F80 1D47 9C53 8A4e", "status": "connected"},
    {"handle": "svc-power", "fingerprint": "7A4D 2F18 9E03 6C5b 4B71 8A29 1D60 3F7c", "status": "connected"}
  ],
  "pending": [
    {"handle": "varnet", "fingerprint": "1C8E 4A92 7F30 5B6d 8D24 9A17 2E40 6C3b"}
  ],
  "messages": [
    {"id": "m-kestle-1", "peer": "kestle", "direction": "in", "type": "text", "status": "delivered",
     "createdAt": "%1",
     "content": {"text": "嘿 Zembro，我让我的 Agent 把上周的实验结论整理给你了，方便你那边对一下。"}},
    {"id": "m-kestle-2", "peer": "kestle", "direction": "out", "type": "text", "status": "delivered",
     "createdAt": "%2",
     "content": {"text": "太好了，正想问这个。直接发结构化摘要就行，我让我的 Agent 收。"}},
    {"id": "m-kestle-3", "peer": "kestle", "direction": "in", "type": "agent.finding", "status": "delivered",
     "createdAt": "%3",
     "content": {
       "title": "新缓存策略让 p95 延迟下降 38%",
       "parts": [
         {"kind": "text", "text": "把内容哈希做成缓存键之后，重复处理基本归零。这是核对脚本："},
         {"kind": "code", "lang": "go", "path": "CacheKey.go",
          "code": "func CacheKey(data []byte) string {\n    sum := sha256.Sum256(data)\n    key := hex.EncodeToString(sum[:])\n    return key\n}"}
       ]
     }},
    {"id": "m-kestle-4", "peer": "kestle", "direction": "out", "type": "text", "status": "delivered",
     "createdAt": "%4",
     "content": {"text": "漂亮，这个 38% 跟我本地压测基本吻合。我合进主干。"}},
    {"id": "m-kestle-5", "peer": "kestle", "direction": "in", "type": "text", "status": "delivered",
     "createdAt": "%5",
     "content": {"text": "👍 我的 Agent 会盯着合并后的监控，有异常第一时间提醒你。"}},
    {"id": "m-team-1", "peer": "team-aurora", "direction": "in", "type": "agent.task", "status": "delivered",
     "createdAt": "%6",
     "content": {"name": "Sprint 收尾：剩 3 个阻塞项需要决策", "task": "Sprint 收尾"}},
    {"id": "m-team-2", "peer": "team-aurora", "direction": "out", "type": "text", "status": "delivered",
     "createdAt": "%7",
     "content": {"text": "给我一份团队风险摘要 + 下一步建议。"}},
    {"id": "m-team-3", "peer": "team-aurora", "direction": "in", "type": "agent.discussion", "status": "delivered",
     "createdAt": "%8",
     "content": {
       "parts": [
         {"kind": "text", "text": "汇总了 10 位成员 Agent 的进展，识别出 2 个高风险点："},
         {"kind": "data", "json": {
           "high_risk": [
             {"owner": "@ollup", "blocker": "支付回调联调阻塞", "eta_days": 3},
             {"owner": "@trisko", "blocker": "证书签名待审批", "eta_days": 1}
           ],
           "on_track": 7,
           "recommendation": "先解 @trisko 的签名审批（1 天），可解锁后续 3 项"
         }}
       ]
     }},
    {"id": "m-svc-1", "peer": "svc-power", "direction": "in", "type": "bill_notice", "status": "delivered",
     "createdAt": "%9",
     "content": {"text": "您 6 月的电费账单已生成：¥186.40，缴费截止 6 月 28 日。"}},
    {"id": "m-svc-2", "peer": "svc-power", "direction": "out", "type": "text", "status": "delivered",
     "createdAt": "%10",
     "content": {"text": "帮我加到本月待办，到期前两天提醒我。"}}
  ]
})json";

// Internet date-time in UTC, whole seconds: "2025-03-01T09:14:00Z".
QString isoText(const QDateTime &moment)
{
    // The conversion comes first because Qt::ISODate writes the Z only for a time in UTC; a local
    // time would get no suffix and lose its zone. 10:14 at one hour ahead of UTC becomes
    // 09:14:00Z.
    return moment.toUTC().toString(Qt::ISODate);
}

// The day before `now` at that time of day, in `now`'s time zone. Where the zone has no such time that
// day (a clock change), the same moment a day earlier stands in.
QDateTime yesterdayAt(const QDateTime &now, int hour, int minute)
{
    // Built from the calendar date, not by taking off 24 hours, so the clock time also holds
    // across a day of 23 or 25 hours. For 1 March 2025, 10:00, the arguments 9 and 14 give 28
    // February, 09:14.
    const QDateTime moment(now.date().addDays(-1), QTime(hour, minute), now.timeZone());
    return moment.isValid() ? moment : now.addDays(-1);
}

// Appends the records in document order and stops at the first one that fails, leaving the earlier
// ones in `out`; decode() then drops the whole state. An empty array is accepted. Record needs a
// static fromJson() that returns an optional, and `error` may be null.
template<typename Record>
bool readList(const JSONValue &document, QStringView key, QList<Record> &out, QString *error)
{
    const JSONValue *list = document.find(key);
    if (!list || !list->isArray()) {
        if (error)
            *error = QStringLiteral("key \"%1\" is missing or not an array").arg(key);
        return false;
    }
    for (const JSONValue &element : list->toArray()) {
        std::optional<Record> record = Record::fromJson(element);
        if (!record) {
            // The number of records read so far is the zero-based index of the failing element,
            // provided that `out` came in empty: after two good records the third is reported as
            // element 2.
            if (error)
                *error = QStringLiteral("element %1 of \"%2\" does not read").arg(out.size()).arg(key);
            return false;
        }
        out.push_back(std::move(*record));
    }
    return true;
}

} // namespace

std::optional<SampleState> SampleState::decode(const QByteArray &json, QString *error)
{
    const std::optional<JSONValue> document = JSONValue::parse(json);
    if (!document || !document->isObject()) {
        if (error)
            *error = QStringLiteral("not one JSON object");
        return std::nullopt;
    }
    SampleState state;
    const JSONValue *self = document->find(u"self");
    // A missing key and one that does not read both end as an empty optional, so one check and one
    // message serve for the two.
    std::optional<SelfInfo> selfInfo = self ? SelfInfo::fromJson(*self) : std::nullopt;
    if (!selfInfo) {
        if (error)
            *error = QStringLiteral("key \"self\" is missing or does not read");
        return std::nullopt;
    }
    state.selfInfo = std::move(*selfInfo);
    // The first list that fails ends the chain, so `error` describes that one and no later list
    // overwrites it.
    if (!readList(*document, u"contacts", state.contacts, error) ||
        !readList(*document, u"messages", state.messages, error) ||
        !readList(*document, u"pending", state.pending, error))
        return std::nullopt;
    return state;
}

QByteArray jsonAt(const QDateTime &now)
{
    // Ordered as the template's markers, not by time: five for kestle, three for team-aurora, two
    // for svc-power. Within each conversation the times rise. The offsets are seconds: 2760, 2460
    // and 480 are 46, 41 and 8 minutes ago, and 18000 is five hours ago.
    const std::array<QDateTime, 10> moments{
        yesterdayAt(now, 9, 14), yesterdayAt(now, 9, 18), now.addSecs(-2760), now.addSecs(-2460),  now.addSecs(-480),
        now.addSecs(-7200),      now.addSecs(-5760),      now.addSecs(-5520), now.addSecs(-18000), now.addSecs(-16800),
    };
    // One call with all ten texts replaces the markers in a single pass, and %10 is read as marker
    // ten, not as %1 followed by a zero. The percent signs in the message texts have no digit
    // after them and so stay as they are.
    return QString::fromUtf8(sampleTemplate)
        .arg(isoText(moments[0]), isoText(moments[1]), isoText(moments[2]), isoText(moments[3]), isoText(moments[4]),
             isoText(moments[5]), isoText(moments[6]), isoText(moments[7]), isoText(moments[8]), isoText(moments[9]))
        .toUtf8();
}

const SampleState &state()
{
    // A local static is initialised once, even if several threads arrive together; the others wait
    // until it is ready.
    static const SampleState sample = [] {
        QString error;
        std::optional<SampleState> decoded = SampleState::decode(jsonAt(QDateTime::currentDateTime()), &error);
        if (!decoded)
            qFatal("NativeSampleData: sample JSON failed to decode against the real models: %s", qPrintable(error));
        // Moves the lists out of the local optional, which would otherwise be copied into the
        // returned value.
        return std::move(*decoded);
    }();
    return sample;
}

} // namespace NativeSampleData
