#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

struct NotifyFrame;

// The message the notch capsule shows, built from a notify frame when it arrives.
struct NotchItem {
    QString sender;
    QString title;
    QString body;
    std::optional<QString> codeText;
    std::optional<QString> msgId;
    QDateTime at;

    // The title is the frame's (also when empty), else "@" + sender; an empty code text counts as none.
    static NotchItem fromFrame(const NotifyFrame &frame, const QDateTime &at);
    friend bool operator==(const NotchItem &, const NotchItem &) = default;
};

// What the capsule shows: nothing, the small capsule at the notch or the pill, or the expanded card.
enum class NotchState { hidden, compact, expanded };

// Something the user did on the capsule, reported by the views to whoever drives the model.
struct NotchAction {
    enum class Kind { submitReply, expand, dismiss, copyBody, copyCode, beginReply, cancelReply, fill, openApp };

    NotchAction(Kind actionKind)
        : kind(actionKind)
    {
    }
    static NotchAction submitReply(const QString &text);

    Kind kind;
    // The reply text, for submitReply only.
    QString text;

    friend bool operator==(const NotchAction &, const NotchAction &) = default;
};
