#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

// The socket link's path and frames, shared with the command-line tool.

namespace IPCPath {
// $QUILLMOTE_HOME/notifier.sock, else <home>/.quillmote/notifier.sock; read from the environment each time.
QString socketPath();
} // namespace IPCPath

// An incoming frame; only "notify" frames are acted on.
struct NotifyFrame {
    QString type;
    QString sender;
    std::optional<QString> title;
    QString body;
    std::optional<QString> msgId;
    std::optional<bool> focused;
    std::optional<bool> hasCode;
    std::optional<QString> codeText;

    // Strict decoding: a missing or null required key, or a value of another JSON type, fails.
    static std::optional<NotifyFrame> decode(const QByteArray &json);
    // The frame's title, or "@" + sender when it has none.
    QString displayTitle() const;
    friend bool operator==(const NotifyFrame &, const NotifyFrame &) = default;
};

// An answer typed by the user, written to every connected tool process.
struct ReplyFrame {
    QString type = QStringLiteral("reply");
    QString sender;
    QString text;
    std::optional<QString> msgId;

    QByteArray encode() const;
};

// Told on the main thread, after the write, whether a reply or fill frame reached at least one tool
// process.
using DeliveryHandler = std::function<void(bool delivered)>;

// Asks the terminal to put a text at its prompt without running it.
struct FillFrame {
    QString type = QStringLiteral("fill");
    QString text;
    std::optional<QString> msgId;

    QByteArray encode() const;
};

// One entry of the tray menu's recent list.
struct RecentItem {
    QString id;
    QString sender;
    QString title;
    QString body;
    QDateTime at;
    bool read = false;

    // A new unread entry with a fresh UUID, arrived now (in UTC: only its age is shown).
    static RecentItem make(const QString &sender, const QString &title, const QString &body,
                           const QDateTime &at = QDateTime::currentDateTimeUtc());
};
