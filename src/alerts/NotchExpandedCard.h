#pragma once

#include "alerts/NotchModel.h"

#include <QList>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>

class DSActionButton;
class NotchCardHeader;
class NotchFeedbackLabel;
class NotchReplyRow;
class NotchTextBlock;
class NotchTitleBar;
class NotchViewModel;

// The expanded card, 400 wide: title bar, header, message, optional code, action buttons with the
// feedback text, and the reply row while it is open. Every user action goes to the model's onAction.
class NotchExpandedCard final : public QWidget {
    Q_OBJECT
public:
    explicit NotchExpandedCard(NotchViewModel *model, QWidget *parent = nullptr);

    static constexpr int cardWidth = 400;

    QPainterPath outline() const;
    // The action buttons shown now, in their order.
    QList<DSActionButton *> actionButtons() const;
    NotchTitleBar *titleBar() const { return m_titleBar; }
    NotchCardHeader *header() const { return m_header; }
    NotchTextBlock *message() const { return m_message; }
    NotchTextBlock *code() const { return m_code; }
    QWidget *codeBlock() const { return m_codeBlock; }
    NotchFeedbackLabel *feedback() const { return m_feedback; }
    NotchReplyRow *replyRow() const { return m_replyRow; }
    // The distance from the card's top edge to its title bar.
    int titleBarTop() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void send(const NotchAction &action) const;
    void itemChanged();
    void geometryChanged();
    void replyVisibleChanged();
    void relayout();
    void fitActionRow();
    double topRadius() const;

    QPointer<NotchViewModel> m_model;
    QWidget *m_notchSpacer;
    NotchTitleBar *m_titleBar;
    NotchCardHeader *m_header;
    NotchTextBlock *m_message;
    QWidget *m_codeBlock;
    NotchTextBlock *m_code;
    QList<DSActionButton *> m_buttons;
    DSActionButton *m_copyCode;
    DSActionButton *m_reply;
    NotchFeedbackLabel *m_feedback;
    NotchReplyRow *m_replyRow;
};
