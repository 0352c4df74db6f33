/*
 * Runs the tool's `contacts --json`, makes one FriendEntity per decoded contact and answers with
 * the entity array plus a sentence giving the total and the online count. The declaration has no
 * parameters, confirmation or gate, so perform() goes straight to the tool. A CLIError from that
 * call leaves perform() as AppIntentError::Unrecoverable, before anything is logged.
 */
#include "intents/ContactsIntent.h"

#include "app/Log.h"
#include "intents/ActionSupport.h"
#include "intents/AnswerRecords.h"
#include "intents/FriendEntity.h"

ActionDeclaration ContactsIntent::declaration()
{
    return {
        .type = QStringLiteral("ContactsIntent"),
        .title = QStringLiteral("联系人状态"),
        .parameters = {},
        .summary = std::nullopt,
        .confirmation = std::nullopt,
        .gateReason = std::nullopt,
        .perform = perform,
    };
}

QCoro::Task<IntentResult> ContactsIntent::perform(IntentRun run)
{
    const QStringList arguments = {QStringLiteral("contacts"), QStringLiteral("--json")};
    const auto answer = co_await run.runJSON<AnswerRecords::ContactsIntent::ContactsResponse>(arguments);
    // Every contact, online or not, in the tool's order; only an `online` of true counts as online.
    QList<FriendEntity> entities;
    qsizetype online = 0;
    for (const auto &contact : answer.contacts) {
        entities.append(FriendEntity{contact.handle});
        if (contact.online.value_or(false))
            ++online;
    }
    // Taken from the finished list, so the array, the log line and the sentence agree: contacts
    // flagged true, false and without a flag give 3 contacts, 1 online.
    const qsizetype count = entities.size();
    Log::intents().info(QStringLiteral("ContactsIntent: %1 contact(s), %2 online").arg(count).arg(online));
    co_return IntentResult::result(ActionSupport::entityArray(entities),
                                   count > 0 ? QStringLiteral("共 %1 位联系人，%2 位在线。").arg(count).arg(online)
                                             : QStringLiteral("还没有联系人。"));
}
