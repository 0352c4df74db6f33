#pragma once

#include <QCoroTask>
#include <QString>

#include <exception>
#include <stop_token>

// What the confirming button of a confirmation says.
enum class ConfirmationActionName { send, continue_ };

namespace Confirmation {
// ".send" or ".continue", as the action host lists it.
QString kindName(ConfirmationActionName kind);
// "发送" or "继续".
QString confirmingButtonText(ConfirmationActionName kind);
} // namespace Confirmation

// Asks the user whether an action may go ahead. The host's dialog in the application, a scripted answer in
// tests.
class Confirmer {
public:
    virtual ~Confirmer() = default;
    // True when the user confirmed `text` with the button of `kind`; false when they declined, or when
    // `askerGone` was requested first (whoever wanted the answer has gone), which ends the question.
    virtual QCoro::Task<bool> confirm(ConfirmationActionName kind, QString text, std::stop_token askerGone) = 0;
};

// The user declined a confirmation. It ends the action unchanged: it is never mapped to the action's error.
class ConfirmationDeclined : public std::exception {
public:
    // The text shown for a declined action.
    static QString description();
    const char *what() const noexcept override;
};
