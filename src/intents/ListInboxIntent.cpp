/*
 * Reads the inbox once through the tool and turns each item into an InboxMessageEntity. perform()
 * passes the items to entity(), which takes its text from body(). The fallbacks in body() always
 * yield some text for odd content, so one unusual message does not fail the whole listing.
 */
#include "intents/ListInboxIntent.h"

#include "app/Log.h"
#include "common/Text.h"
#include "intents/ActionSupport.h"

#include <QStringDecoder>
#include <QUuid>

namespace {

constexpr qsizetype structuredBodyLength = 120;

} // namespace

QString ListInboxIntent::body(const std::optional<AnyCodable::Object> &content)
{
    if (!content)
        return QStringLiteral("（无文本内容）");
    const auto textEntry = content->constFind(QStringLiteral("text"));
    if (textEntry != content->cend()) {
        // get() gives null for another type, so {"text": 5} falls through to the JSON form, while
        // an empty string is returned as it is.
        if (const QString *string = textEntry->get<QString>())
            return *string;
    }
    const std::optional<QByteArray> json = AnyCodable(*content).encode();
    if (!json)
        return QStringLiteral("（结构化消息）");
    QStringDecoder utf8(QStringDecoder::Utf8);
    // Naming QString here matters: the decoder works lazily, and the conversion to QString does
    // the decoding. With `auto`, hasError() would be asked before any byte was read.
    const QString compact = utf8(*json);
    if (utf8.hasError())
        return QStringLiteral("（结构化消息）");
    // Cut by grapheme, so an emoji or accented letter made of several code units is not split at
    // the limit.
    return Text::graphemePrefix(compact, structuredBodyLength);
}

InboxMessageEntity ListInboxIntent::entity(const AnswerRecords::ListInboxIntent::InboxItem &item)
{
    // The made-up id differs on every run, which does no harm to lookups because InboxMessageQuery
    // resolves no identifier.
    const QString id =
        item.message.id ? *item.message.id : QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    return {id, item.sender.handle, body(item.message.content)};
}

ActionDeclaration ListInboxIntent::declaration()
{
    return {
        .type = QStringLiteral("ListInboxIntent"),
        .title = QStringLiteral("查看收件箱"),
        .parameters = {},
        .summary = std::nullopt,
        .confirmation = std::nullopt,
        .gateReason = std::nullopt,
        .perform = perform,
    };
}

QCoro::Task<IntentResult> ListInboxIntent::perform(IntentRun run)
{
    const QStringList arguments = {QStringLiteral("inbox"), QStringLiteral("--once"), QStringLiteral("--json")};
    const auto answer = co_await run.runJSON<AnswerRecords::ListInboxIntent::InboxAnswer>(arguments);
    QList<InboxMessageEntity> entities;
    entities.reserve(answer.size());
    for (const auto &item : answer)
        entities.append(entity(item));
    const qsizetype count = entities.size();
    Log::intents().info(QStringLiteral("ListInboxIntent: %1 message(s)").arg(count));
    co_return IntentResult::result(ActionSupport::entityArray(entities),
                                   count > 0 ? QStringLiteral("收件箱有 %1 条消息。").arg(count)
                                             : QStringLiteral("收件箱为空。"));
}
