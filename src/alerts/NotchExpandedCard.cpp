/*
 * Builds the card once and then keeps it in step with the model. The model's signals land in small
 * handlers that copy its values into the child widgets; clicks and edits go the other way, through
 * send() or setReplyText(). A change in which widgets are shown, or in how wide they want to be,
 * ends in relayout(), which first divides the button row's width and then redoes the layout. The
 * card's height comes from that layout, while its width is fixed.
 */
#include "alerts/NotchExpandedCard.h"

#include "alerts/DSActionButton.h"
#include "alerts/NotchCardHeader.h"
#include "alerts/NotchFeedbackLabel.h"
#include "alerts/NotchReplyRow.h"
#include "alerts/NotchShape.h"
#include "alerts/NotchTextBlock.h"
#include "alerts/NotchTitleBar.h"
#include "alerts/NotchViewModel.h"
#include "app/DesignSystem.h"
#include "ui/Fonts.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The layouts and the width sum in fitActionRow() both use these two numbers, and must agree for
// the row to fit the card.
constexpr int contentInset = 14;
constexpr int actionSpacing = 7;

// What a widget of a row asks for: its width at the least, and the width that shows it whole.
struct WidthClaim {
    int least;
    int wanted;
};

// The widths a crowded row gives its widgets, the way a stack of texts shares a line that is too short:
// each widget gets its wanted width up to one common cap, never less than its least, and the cap is the
// largest with which the row fits `room`. The narrower widgets stay whole; the wider are cut alike.
QList<int> sharedWidths(const QList<WidthClaim> &claims, int room)
{
    const auto widthUnder = [](const WidthClaim &claim, int cap) {
        return std::max(claim.least, std::min(claim.wanted, cap));
    };
    const auto totalUnder = [&](int cap) {
        int total = 0;
        for (const WidthClaim &claim : claims)
            total += widthUnder(claim, cap);
        return total;
    };
    int cap = 0;
    for (const WidthClaim &claim : claims)
        cap = std::max(cap, claim.wanted);
    // Lowers the cap pixel by pixel. With least widths of 20, wanted widths of 60, 100 and 120 and
    // a room of 220, a cap of 81 gives 60 + 81 + 81 = 222, too much, and 80 gives 220: the result
    // is 60, 80, 80. If even the least widths do not fit, the cap stops at 0 and the row stays
    // wider than the room.
    while (cap > 0 && totalUnder(cap) > room)
        --cap;
    QList<int> widths;
    for (const WidthClaim &claim : claims)
        widths << widthUnder(claim, cap);
    return widths;
}

// The rounded, outlined box behind the code text.
class CodeBubble final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(DS::line(), 1));
        painter.setBrush(DS::bubbleIn());
        // Half a pixel inwards, so the 1 px outline falls on whole pixels and its outer half is
        // not clipped at the widget's edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
    }
};

} // namespace

// Widgets made here without a parent get the card as theirs when the layout holding them joins the
// card's own layout.
NotchExpandedCard::NotchExpandedCard(NotchViewModel *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_notchSpacer(new QWidget(this))
    , m_titleBar(new NotchTitleBar(this))
    , m_header(new NotchCardHeader)
    , m_message(new NotchTextBlock(Fonts::monospace(12), DS::fg(), 2.5, 8))
    , m_codeBlock(new CodeBubble)
    , m_code(new NotchTextBlock(Fonts::monospace(11), DS::fg(), 2, 4, m_codeBlock))
    , m_feedback(new NotchFeedbackLabel)
    , m_replyRow(new NotchReplyRow)
{
    m_message->setSelectable(true);
    m_codeBlock->setAccessibleName(QStringLiteral("代码片段"));
    auto *codeLayout = new QVBoxLayout(m_codeBlock);
    codeLayout->setContentsMargins(8, 8, 8, 8);
    codeLayout->addWidget(m_code);

    auto *buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(actionSpacing);
    struct ButtonSpec {
        QString title;
        QString system;
        QString a11y;
        bool primary;
        NotchAction::Kind action;
    };
    // The order is more than the order on screen: m_copyCode and m_reply are taken by position
    // below, so a new entry before them would shift both.
    const QList<ButtonSpec> specs{
        {QStringLiteral("复制"), QStringLiteral("doc.on.doc"), QStringLiteral("复制消息内容"), false,
         NotchAction::Kind::copyBody},
        {QStringLiteral("复制代码"), QStringLiteral("curlybraces"), QStringLiteral("只复制代码部分"), false,
         NotchAction::Kind::copyCode},
        {QStringLiteral("回复"), QStringLiteral("arrowshape.turn.up.left"), QStringLiteral("回复 "), true,
         NotchAction::Kind::beginReply},
        {QStringLiteral("终端"), QStringLiteral("terminal"), QStringLiteral("把内容填到终端提示符，不会执行"), false,
         NotchAction::Kind::fill},
        {QStringLiteral("在 App 打开"), QStringLiteral("macwindow"), QStringLiteral("在 App 中打开这条对话"), false,
         NotchAction::Kind::openApp},
    };
    for (const ButtonSpec &spec : specs) {
        auto *button = new DSActionButton(spec.title, spec.system, spec.a11y, spec.primary);
        const NotchAction::Kind kind = spec.action;
        connect(button, &QAbstractButton::clicked, this, [this, kind] { send(kind); });
        buttonRow->addWidget(button);
        m_buttons << button;
    }
    m_copyCode = m_buttons.at(1);
    m_reply = m_buttons.at(2);
    buttonRow->addStretch(1);
    buttonRow->addWidget(m_feedback);

    auto *content = new QVBoxLayout;
    content->setContentsMargins(contentInset, 11, contentInset, 13);
    content->setSpacing(10);
    content->addWidget(m_header);
    content->addWidget(m_message);
    content->addWidget(m_codeBlock);
    content->addLayout(buttonRow);
    content->addWidget(m_replyRow);

    auto *card = new QVBoxLayout(this);
    card->setContentsMargins(0, 0, 0, 0);
    card->setSpacing(0);
    card->addWidget(m_notchSpacer);
    card->addWidget(m_titleBar);
    card->addLayout(content);

    connect(m_titleBar->closeDot(), &QAbstractButton::clicked, this, [this] { send(NotchAction::Kind::dismiss); });
    connect(m_replyRow, &NotchReplyRow::edited, this, [this](const QString &text) {
        if (m_model)
            m_model->setReplyText(text);
    });
    // The text sent is the model's, which the edits above keep current; the field itself is not
    // read.
    connect(m_replyRow, &NotchReplyRow::submitted, this, [this] {
        if (m_model)
            send(NotchAction::submitReply(m_model->replyText()));
    });
    connect(m_replyRow, &NotchReplyRow::cancelled, this, [this] { send(NotchAction::Kind::cancelReply); });

    connect(model, &NotchViewModel::itemChanged, this, &NotchExpandedCard::itemChanged);
    connect(model, &NotchViewModel::unreadChanged, this, [this] { m_header->setUnread(m_model->unread()); });
    connect(model, &NotchViewModel::hasNotchChanged, this, &NotchExpandedCard::geometryChanged);
    connect(model, &NotchViewModel::notchHeightChanged, this, &NotchExpandedCard::geometryChanged);
    connect(model, &NotchViewModel::feedbackChanged, this,
            [this] { m_feedback->setFeedback(m_model->feedback(), m_model->animation()); });
    connect(m_feedback, &NotchFeedbackLabel::roomChanged, this, &NotchExpandedCard::relayout);
    connect(model, &NotchViewModel::replyVisibleChanged, this, &NotchExpandedCard::replyVisibleChanged);
    connect(model, &NotchViewModel::replyTextChanged, this, [this] { m_replyRow->setText(m_model->replyText()); });

    // The signals tell only of later changes, so the values the model already has are taken over
    // here.
    itemChanged();
    geometryChanged();
    m_header->setUnread(model->unread());
    m_feedback->setFeedback(model->feedback(), {});
    m_replyRow->setVisible(model->replyVisible());
    m_replyRow->setText(model->replyText());
}

QPainterPath NotchExpandedCard::outline() const
{
    // From the wanted size, not the current one, so the answer does not depend on the card having
    // been resized yet.
    return NotchShape{topRadius(), 14}.path(QRectF(QPointF(), QSizeF(sizeHint())));
}

QList<DSActionButton *> NotchExpandedCard::actionButtons() const
{
    QList<DSActionButton *> shown;
    for (DSActionButton *button : m_buttons) {
        // isHidden() asks about the button itself. isVisible() would be false for all of them
        // while the card is off screen, and fitActionRow() would then find no buttons to fit.
        if (!button->isHidden())
            shown << button;
    }
    return shown;
}

int NotchExpandedCard::titleBarTop() const
{
    return m_notchSpacer->isHidden() ? 0 : m_notchSpacer->minimumHeight();
}

QSize NotchExpandedCard::sizeHint() const
{
    QLayout *card = layout();
    const int height =
        card->hasHeightForWidth() ? card->totalHeightForWidth(cardWidth) : card->totalSizeHint().height();
    return {cardWidth, height};
}

void NotchExpandedCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    painter.fillPath(NotchShape{topRadius(), 14}.path(bounds), Qt::black);
    painter.setPen(QPen(DS::line2(), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(NotchShape{topRadius(), 14}.path(bounds.adjusted(0.5, 0.5, -0.5, -0.5)));
}

void NotchExpandedCard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // If the reply row was opened before the card was shown, no replyVisibleChanged follows the
    // show, so the field is focused here.
    if (m_model && m_model->replyVisible())
        m_replyRow->field()->setFocus(Qt::OtherFocusReason);
}

void NotchExpandedCard::send(const NotchAction &action) const
{
    // An empty std::function throws when called, so without a listener the action is dropped
    // instead.
    if (m_model && m_model->onAction)
        m_model->onAction(action);
}

void NotchExpandedCard::itemChanged()
{
    if (!m_model || !m_model->item())
        return;
    const NotchItem &item = *m_model->item();
    m_titleBar->setTitle(item.title);
    m_header->setMessage(item.sender, item.title, item.at);
    m_message->setText(item.body);
    m_code->setText(item.codeText.value_or(QString()));
    // Shown for a code text that is present, even an empty one; only a missing one hides the box
    // and its copy button.
    m_codeBlock->setVisible(item.codeText.has_value());
    m_copyCode->setVisible(item.codeText.has_value());
    m_reply->setAccessibleName(QStringLiteral("回复 ") + item.title);
    m_replyRow->setTitle(item.title);
    relayout();
}

void NotchExpandedCard::geometryChanged()
{
    if (!m_model)
        return;
    // The title bar starts 6 px above the notch's lower end: a height of 32.5 gives 26.5, cut to
    // 26, and heights below 6 give 0.
    m_notchSpacer->setFixedHeight(std::max(0, static_cast<int>(m_model->notchHeight() - 6)));
    m_notchSpacer->setVisible(m_model->hasNotch());
    m_titleBar->setTopRadius(topRadius());
    relayout();
    update();
}

void NotchExpandedCard::replyVisibleChanged()
{
    if (!m_model)
        return;
    m_replyRow->setVisible(m_model->replyVisible());
    // Comes after the row is made visible, since a hidden field cannot hold the keyboard focus.
    if (m_model->replyVisible())
        m_replyRow->field()->setFocus(Qt::OtherFocusReason);
    relayout();
}

void NotchExpandedCard::fitActionRow()
{
    // The flexible space after the buttons gives way first; then the titles and the feedback text are cut
    // at their end, so no widget overlaps another or leaves the card.
    QList<QWidget *> widgets;
    for (DSActionButton *button : actionButtons())
        widgets << button;
    if (!m_feedback->isHidden())
        widgets << m_feedback;
    QList<WidthClaim> claims;
    // The hints, not the present widths: an earlier pass may have cut those, and the titles can
    // regain their full width once the feedback text is gone.
    for (const QWidget *widget : widgets)
        claims.append({widget->minimumSizeHint().width(), widget->sizeHint().width()});
    // Five buttons and the feedback text have five gaps: 400 - 28 - 35 = 337. Without code and
    // feedback there are four buttons, and 400 - 28 - 21 = 351.
    const int room = cardWidth - 2 * contentInset - actionSpacing * static_cast<int>(widgets.size() - 1);
    const QList<int> widths = sharedWidths(claims, room);
    for (qsizetype i = 0; i < widgets.size(); ++i)
        widgets.at(i)->setFixedWidth(widths.at(i));
}

void NotchExpandedCard::relayout()
{
    fitActionRow();
    // Children shown or hidden while the panel is off screen do not reach the layout on their own.
    layout()->invalidate();
    layout()->activate(); // also drops the cached heights of the nested rows
    updateGeometry();
}

double NotchExpandedCard::topRadius() const
{
    // Square at the top where the card hangs from the screen's edge, rounded where it floats below
    // it.
    return m_model && m_model->hasNotch() ? 0 : 14;
}
