#include "intents/ShareIntent.h"

#include "app/Log.h"
#include "common/Json.h"
#include "intents/AnswerRecords.h"

using namespace Qt::Literals::StringLiterals;

ActionDeclaration ShareIntent::declaration()
{
    return {
        .type = u"ShareIntent"_s,
        .title = u"创建分享链接"_s,
        // The day count's 1-30 is a hint in its title only: the tool decides what it accepts.
        .parameters = {{u"text"_s, ParameterType::string, u"分享内容"_s},
                       {u"days"_s, ParameterType::integer, u"有效天数（1-30，可选）"_s, true}},
        .summary = u"创建分享：${text}"_s,
        .confirmation = ConfirmationActionName::continue_,
        .gateReason = std::nullopt,
        .perform = perform,
    };
}

QCoro::Task<IntentResult> ShareIntent::perform(IntentRun run)
{
    const QString text = run.parameters().string(u"text"_s);
    const std::optional<qint64> days = run.parameters().integer(u"days"_s);

    co_await run.confirmFirst(u"确认创建公开分享链接？内容会明文暂存在服务器，直到对方领取/过期/你撤销。"_s);
    QStringList arguments = {u"share"_s, u"--text"_s, text};
    if (days)
        arguments << u"--days"_s << QString::number(*days);
    arguments << u"--json"_s;
    const auto answer = co_await run.runJSON<AnswerRecords::ShareIntent::ShareResponse>(arguments);
    // The access code is shown once, in the dialog, and never logged.
    Log::intents().info(u"ShareIntent: created share "_s + answer.id);
    co_return IntentResult::result(nlohmann::json(Json::toStd(answer.url)), u"分享已创建。链接 "_s + answer.url +
                                                                                u"，访问码 "_s + answer.code +
                                                                                u"（只显示这一次）。"_s);
}
