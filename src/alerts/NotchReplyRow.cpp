/*
 * Builds the card's reply row from a text field with its own caret and a painted send button. The
 * row sends nothing itself: it passes on typed edits, turns Return and a click into the same
 * submit signal, and turns Escape into a cancel. The field hides Qt's caret through a proxy style
 * and paints a 1 px one, toggled by a timer that starts when focus arrives and stops when it
 * leaves.
 */
#include "alerts/NotchReplyRow.h"

#include "app/DesignSystem.h"
#include "ui/Fonts.h"
#include "ui/Icons.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleHints>

namespace {

// Used by both the layout and the row's paintEvent, which must agree for the painted frame to
// surround the field evenly.
constexpr int fieldPaddingX = 10;
constexpr int fieldPaddingY = 7;
constexpr double sendIconSize = 11;

// Qt's own caret, drawn in the text colour, has no width.
class NoCaretStyle final : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        return metric == PM_TextCursorWidth ? 0 : QProxyStyle::pixelMetric(metric, option, widget);
    }
};

} // namespace

NotchReplyField::NotchReplyField(QWidget *parent)
    : QLineEdit(parent)
{
    auto *style = new NoCaretStyle;
    // setStyle does not take ownership, so the field is made the style's parent and deletes it.
    style->setParent(this);
    setStyle(style);
    connect(this, &QLineEdit::cursorPositionChanged, this, &NotchReplyField::wakeCaret);
    // Cursor moves alone are not enough: the Delete key changes the text behind the caret without
    // moving it.
    connect(this, &QLineEdit::textChanged, this, &NotchReplyField::wakeCaret);
}

void NotchReplyField::paintEvent(QPaintEvent *event)
{
    // The base class paints text and selection first, so the caret ends up on top.
    QLineEdit::paintEvent(event);
    if (!m_caretShown || !hasFocus() || isReadOnly())
        return;
    // The caret stands where Qt's would, at the middle of its cursor rectangle.
    const QRect around = cursorRect();
    QPainter painter(this);
    painter.fillRect(QRect(around.center().x(), around.top(), 1, around.height() - 1), DS::green());
}

void NotchReplyField::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    wakeCaret();
}

void NotchReplyField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // Without focus there is no caret to blink, so the timer must not go on causing repaints.
    m_blink.stop();
    m_caretShown = false;
    update();
}

void NotchReplyField::timerEvent(QTimerEvent *event)
{
    // Timers other than the blink's belong to the base class and are passed on.
    if (event->timerId() != m_blink.timerId()) {
        QLineEdit::timerEvent(event);
        return;
    }
    m_caretShown = !m_caretShown;
    update(cursorRect());
}

void NotchReplyField::wakeCaret()
{
    // Text can also be set while the field is unfocused; the blink must not start then.
    if (!hasFocus())
        return;
    m_caretShown = true;
    // A flash time of 0 means a caret that does not blink.
    const int flashTime = QGuiApplication::styleHints()->cursorFlashTime();
    // The flash time covers one shown and one hidden phase, so 1000 ms toggles every 500. Starting
    // a running timer restarts it, which keeps the caret visible for a whole phase after each
    // keystroke.
    if (flashTime > 0)
        m_blink.start(flashTime / 2, this);
    // The whole field is repainted, because the caret may have left a place outside its present
    // rectangle.
    update();
}

NotchSendButton::NotchSendButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setAccessibleName(QStringLiteral("发送回复"));
    setCursor(Qt::PointingHandCursor);
    // A click on the button leaves the keyboard focus, and with it the caret, in the field.
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize NotchSendButton::sizeHint() const
{
    // 9 + 11 + 9 by 7 + 11 + 7, that is 29 by 25.
    return {static_cast<int>(9 * 2 + sendIconSize), static_cast<int>(7 * 2 + sendIconSize)};
}

void NotchSendButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(DS::green());
    painter.drawRoundedRect(rect(), 7, 7);
    painter.drawPixmap(
        QPointF((width() - sendIconSize) / 2, (height() - sendIconSize) / 2),
        Icons::tinted(QStringLiteral("paperplane.fill"), sendIconSize, DS::greenDark(), devicePixelRatioF()));
}

NotchReplyRow::NotchReplyRow(QWidget *parent)
    : QWidget(parent)
    , m_field(new NotchReplyField(this))
    , m_send(new NotchSendButton(this))
{
    m_field->setFrame(false);
    m_field->setFont(Fonts::monospace(12));
    m_field->setAccessibleName(QStringLiteral("回复输入框"));
    // The row paints its own frame, so macOS must not add its focus ring.
    m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette palette = m_field->palette();
    // A transparent base lets the frame's fill, painted by the row beneath, show through the
    // field.
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, DS::fg());
    palette.setColor(QPalette::PlaceholderText, DS::mut());
    palette.setColor(QPalette::Highlight, DS::green());
    palette.setColor(QPalette::HighlightedText, Qt::black);
    m_field->setPalette(palette);
    m_field->setTextMargins(0, 0, 0, 0);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // The field's rounded frame is painted by the row around the field's padding.
    auto *fieldBox = new QHBoxLayout;
    fieldBox->setContentsMargins(fieldPaddingX, fieldPaddingY, fieldPaddingX, fieldPaddingY);
    fieldBox->addWidget(m_field);
    layout->addLayout(fieldBox, 1);
    layout->addWidget(m_send);

    // textEdited reports only the user's changes, so text put in through setText is not sent back
    // as an edit.
    connect(m_field, &QLineEdit::textEdited, this, &NotchReplyRow::edited);
    connect(m_field, &QLineEdit::returnPressed, this, &NotchReplyRow::submitted);
    connect(m_send, &QAbstractButton::clicked, this, &NotchReplyRow::submitted);
}

void NotchReplyRow::setTitle(const QString &title)
{
    m_field->setPlaceholderText(QStringLiteral("回复 ") + title + QStringLiteral("…（esc 取消）"));
}

void NotchReplyRow::setText(const QString &text)
{
    // QLineEdit::setText moves the cursor to the end, so writing back the text that was just typed
    // would disturb editing in the middle.
    if (m_field->text() != text)
        m_field->setText(text);
}

void NotchReplyRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Grows the field's rectangle by its padding, then draws it in by half a pixel to keep the 1
    // px border on whole pixels.
    const QRectF frame = QRectF(m_field->geometry())
                             .adjusted(-fieldPaddingX, -fieldPaddingY, fieldPaddingX, fieldPaddingY)
                             .adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(DS::line(), 1));
    painter.setBrush(DS::bubbleIn());
    painter.drawRoundedRect(frame, 7, 7);
}

void NotchReplyRow::keyPressEvent(QKeyEvent *event)
{
    // The field leaves Escape unhandled, so it arrives here from its child. Returning without the
    // base call keeps the event accepted, so it goes no further up; Escape with a modifier is
    // passed on.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        Q_EMIT cancelled();
        return;
    }
    QWidget::keyPressEvent(event);
}
