/*
 * Declares the action that creates a share link and carries it out: after the confirmation the
 * tool's share runs with the text and an optional day count, and its JSON answer supplies the
 * link, the access code and the id.
 */
#include "intents/ShareIntent.h"

#include "app/Log.h"
#include "common/Json.h"
#include "intents/AnswerRecords.h"

ActionDeclaration ShareIntent::declaration()
{
    // The true at the end of the days entry makes it optional, which is why perform reads it as a
    // std::optional.
    return {
        .type = QStringLiteral("ShareIntent"),
        .title = QStringLiteral("创建分享链接"),
        // The day count's 1-30 is a hint in its title only: the tool decides what it accepts.
        .parameters = {{QStringLiteral("text"), ParameterType::string, QStringLiteral("分享内容")},
                       {QStringLiteral("days"), ParameterType::integer, QStringLiteral("有效天数（1-30，可选）"),
                        true}},
        .summary = QStringLiteral("创建分享：${text}"),
        .confirmation = ConfirmationActionName::continue_,
        .gateReason = std::nullopt,
        .perform = perform,
    };
}

QCoro::Task<IntentResult> ShareIntent::perform(IntentRun run)
{
    const QString text = run.parameters().string(QStringLiteral("text"));
    const std::optional<qint64> days = run.parameters().integer(QStringLiteral("days"));

    co_await run.confirmFirst(
        QStringLiteral("确认创建公开分享链接？内容会明文暂存在服务器，直到对方领取/过期/你撤销。"));
    // Built in steps because --days appears only with a count: 7 gives share, --text, the text,
    // --days, 7, --json, and without a count the pair is left out.
    QStringList arguments = {QStringLiteral("share"), QStringLiteral("--text"), text};
    if (days)
        arguments << QStringLiteral("--days") << QString::number(*days);
    arguments << QStringLiteral("--json");
    const auto answer = co_await run.runJSON<AnswerRecords::ShareIntent::ShareResponse>(arguments);
    // The access code is shown once, in the dialog, and never logged.
    Log::intents().info(QStringLiteral("ShareIntent: created share ") + answer.id);
    // The value is the link alone; the access code is only in the sentence, so a caller that keeps
    // just the value does not have it.
    co_return IntentResult::result(nlohmann::json(Json::toStd(answer.url)),
                                   QStringLiteral("分享已创建。链接 ") + answer.url + QStringLiteral("，访问码 ") +
                                       answer.code + QStringLiteral("（只显示这一次）。"));
}
