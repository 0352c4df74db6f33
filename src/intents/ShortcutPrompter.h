#pragma once

#include "intents/Intent.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

// What an App Shortcut asks and tells the user around its action: the host's dialogs in the application,
// scripted answers in tests.
class ShortcutPrompter {
public:
    virtual ~ShortcutPrompter() = default;

    // The value the user gives for `parameter` of the action titled `actionTitle`, of the parameter's type;
    // nullopt when they cancel. A FriendEntity parameter offers `suggestions`.
    virtual QCoro::Task<std::optional<ParameterValue>> askParameter(QString actionTitle, IntentParameter parameter,
                                                                    QList<FriendEntity> suggestions) = 0;
    // What the action answered.
    virtual void showResult(QString dialog) = 0;
    // The user text of the action's failure.
    virtual void showFailure(QString text) = 0;
};
