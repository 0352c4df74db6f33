#pragma once

#include "state/ContentNormalizer.h"
#include "state/StateModels.h"
#include "windows/Native/DeliveryStatus.h"

#include <QWidget>

#include <optional>

class QVBoxLayout;

// One message of a thread: a bubble on the right for a message the user sent, on the left for one
// received, holding the family header, one block per content part and, for a sent message, its
// delivery status. It only shows: texts can be selected and copied, nothing reacts to clicks.
class NativeMessageBubble final : public QWidget {
    Q_OBJECT

public:
    // What the bubble shows of one content part or of the family header.
    struct Block {
        enum class Kind { header, text, label, code, data, raw };
        Kind kind = Kind::text;
        // header and label: the icon; code and data: the caption's icon, empty when there is no caption.
        QString symbol;
        // header and label: the title; code and data: the caption's title; raw: the part's kind.
        QString caption;
        // text, code, data and raw: the selectable text.
        QString text;
        friend bool operator==(const Block &, const Block &) = default;
    };

    explicit NativeMessageBubble(const Message &message, QWidget *parent = nullptr);

    const Message &message() const { return m_message; }

    // Sent by the user: `direction` is exactly "out".
    static bool isOutgoing(const Message &message);
    // The label above the parts of a message whose type has a family.
    static std::optional<Block> familyHeader(const Message &message);
    static Block partBlock(const ContentPart &part);
    // What the bubble shows, top to bottom, without the status line.
    static QList<Block> blocks(const Message &message);
    // A sent message's status line; none for a received one or an unknown status.
    static std::optional<DeliveryStatus::Badge> statusBadge(const Message &message);

private:
    class Bubble;

    // Where the bubble's blocks sit: trailing when sent, leading when received.
    Qt::Alignment side() const;
    QWidget *partView(const Block &block, const QPalette &palette);
    QWidget *codeBlock(const Block &block, const QPalette &palette);
    QWidget *statusFooter(const DeliveryStatus::Badge &badge);

    Message m_message;
    bool m_outgoing;
};
