#pragma once

#include "intents/Confirmation.h"

#include <QCoroSignal>
#include <QList>
#include <QObject>

#include <utility>

// Answers confirmations as the test says and keeps every question asked. With `hold` set it waits until
// release(), so a test can see what happens while the user has not decided yet.
class ScriptedConfirmer : public QObject, public Confirmer {
    Q_OBJECT

public:
    bool answer = true;
    bool hold = false;
    QList<std::pair<ConfirmationActionName, QString>> asked;

    QCoro::Task<bool> confirm(ConfirmationActionName kind, QString text, std::stop_token) override
    {
        asked.append({kind, text});
        if (hold)
            co_await qCoro(this, &ScriptedConfirmer::released);
        co_return answer;
    }

    void release() { Q_EMIT released(); }

Q_SIGNALS:
    void released();
};
