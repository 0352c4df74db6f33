#include "windows/Native/NativeConversationView.h"

#include "state/Format.h"
#include "windows/HandleLabel.h"
#include "windows/Native/NativeMessageBubble.h"
#include "windows/SharedUI.h"
#include "windows/WindowStyle.h"

#include <QBoxLayout>
#include <QEasingCurve>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QVariantAnimation>

#include <algorithm>

namespace {

constexpr int fingerprintMaximumWidth = 220;
constexpr int glideMilliseconds = 200;

// A centred line of secondary caption text.
QLabel *captionLine(const QString &text, QWidget *parent = nullptr)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setFont(WindowStyle::font(WindowStyle::TextStyle::caption));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, WindowStyle::secondary(palette));
    label->setPalette(palette);
    return label;
}

// A hairline across the view.
class Divider final : public QWidget {
public:
    Divider() { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QColor line = palette().color(QPalette::WindowText);
        line.setAlphaF(0.12);
        painter.fillRect(rect(), line);
    }
};

// The platform's ease-out timing curve.
QEasingCurve easeOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

} // namespace

NativeConversationView::NativeConversationView(AppState &app, NativeChatModel &model, const QString &peer, bool isLive,
                                               QWidget *parent)
    : QWidget(parent)
    , m_app(app)
    , m_model(model)
    , m_peer(peer)
    , m_isLive(isLive)
    , m_toolbar(new QWidget)
    , m_avatar(new AgentAvatar(peer, 24))
    , m_handle(new HandleLabel(handleText(peer, QFont::DemiBold), WindowStyle::font(WindowStyle::TextStyle::headline)))
    , m_toolbarTitle(new QVBoxLayout)
    , m_fingerprint(new QLabel)
    , m_scroll(new QScrollArea)
    , m_content(new QWidget)
    , m_stack(new QVBoxLayout(m_content))
    , m_scrollAnimation(new QVariantAnimation(this))
{
    m_toolbar->setObjectName(QStringLiteral("toolbar"));
    auto *toolbarRow = new QHBoxLayout(m_toolbar);
    toolbarRow->setContentsMargins(12, 6, 12, 6);
    toolbarRow->setSpacing(8);
    toolbarRow->addStretch(1);
    toolbarRow->addWidget(m_avatar, 0, Qt::AlignVCenter);
    m_toolbarTitle->setSpacing(0);
    m_toolbarTitle->addWidget(m_handle, 0, Qt::AlignLeft);
    m_fingerprint->setTextFormat(Qt::PlainText);
    m_fingerprint->setMaximumWidth(fingerprintMaximumWidth);
    m_fingerprint->setFont(WindowStyle::monospaced(WindowStyle::TextStyle::caption2));
    QPalette secondary = m_fingerprint->palette();
    secondary.setColor(QPalette::WindowText, WindowStyle::secondary(secondary));
    m_fingerprint->setPalette(secondary);
    m_toolbarTitle->addWidget(m_fingerprint, 0, Qt::AlignLeft);
    toolbarRow->addLayout(m_toolbarTitle);
    toolbarRow->addStretch(1);

    m_stack->setContentsMargins(16, 12, 16, 12);
    m_stack->setSpacing(10);
    m_scroll->setWidget(m_content);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_content->setAutoFillBackground(false);

    QLabel *footerHint = captionLine(QStringLiteral("在 CLI 回复 · App 仅查看"));
    footerHint->setObjectName(QStringLiteral("footerHint"));
    footerHint->setContentsMargins(0, 8, 0, 8);
    footerHint->setAutoFillBackground(true);

    auto *body = new QVBoxLayout(this);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    body->addWidget(m_toolbar);
    body->addWidget(m_scroll, 1);
    body->addWidget(new Divider);
    body->addWidget(footerHint);

    m_scrollAnimation->setDuration(glideMilliseconds);
    m_scrollAnimation->setEasingCurve(easeOut());
    connect(m_scrollAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { m_scroll->verticalScrollBar()->setValue(value.toInt()); });

    // Both sources are watched; only the one `isLive` picks is read.
    connect(&m_app, &AppState::changed, this, &NativeConversationView::refresh);
    connect(&m_model, &NativeChatModel::changed, this, &NativeConversationView::refresh);
    m_lastMessageID = lastMessageID();
    refresh();
}

NativeConversationView::~NativeConversationView() = default;

void NativeConversationView::setPeer(const QString &peer)
{
    m_peer = peer;
    m_avatar->setHandle(peer);
    m_handle->setText(handleText(peer, QFont::DemiBold));
    refresh();
}

QList<NativeDayGroup> NativeConversationView::groups(const QList<Message> &messages)
{
    QList<NativeDayGroup> days;
    for (const Message &message : messages) {
        const QString key = Format::dayKey(message.createdAt);
        const auto day = std::find_if(days.begin(), days.end(), [&](const NativeDayGroup &g) { return g.key == key; });
        if (day != days.end())
            day->messages.append(message);
        else
            days.append(NativeDayGroup{key, Format::daySeparator(message.createdAt), {message}});
    }
    return days;
}

std::optional<QString> NativeConversationView::lastMessageID() const
{
    const QList<Message> thread = messages();
    if (thread.isEmpty())
        return std::nullopt;
    return thread.last().id;
}

NativeMessageBubble *NativeConversationView::bubble(const QString &messageID) const
{
    return m_bubbles.value(messageID);
}

QList<Message> NativeConversationView::messages() const
{
    return m_isLive ? m_app.conversation(m_peer) : m_model.conversation(m_peer);
}

std::optional<Contact> NativeConversationView::contact() const
{
    return m_isLive ? m_app.contact(m_peer) : m_model.contact(m_peer);
}

void NativeConversationView::refresh()
{
    const QList<Message> thread = messages();
    rebuildThread(groups(thread));
    updateToolbar();
    const std::optional<QString> last = thread.isEmpty() ? std::nullopt : std::optional(thread.last().id);
    if (last != m_lastMessageID) {
        m_lastMessageID = last;
        scrollToBottom(true);
    }
}

void NativeConversationView::rebuildThread(const QList<NativeDayGroup> &days)
{
    // Most changes of the source (every poll of the server) leave the thread as it was.
    if (days == m_days)
        return;
    m_days = days;
    QMultiHash<QString, NativeMessageBubble *> previous = std::exchange(m_bubbles, {});
    QHash<QString, QLabel *> previousHeaders = std::exchange(m_dayHeaders, {});
    while (QLayoutItem *item = m_stack->takeAt(0))
        delete item;
    m_lastBubble = nullptr;

    // An unchanged message keeps its bubble; a new or changed one gets a new bubble.
    const auto bubbleFor = [&](const Message &message) {
        for (auto it = previous.find(message.id); it != previous.end() && it.key() == message.id; ++it) {
            if ((*it)->message() == message) {
                NativeMessageBubble *kept = *it;
                previous.erase(it);
                return kept;
            }
        }
        auto *created = new NativeMessageBubble(message, m_content);
        created->show();
        return created;
    };
    for (const NativeDayGroup &day : days) {
        QLabel *header = previousHeaders.take(day.key);
        if (!header) {
            header = captionLine({}, m_content);
            header->setContentsMargins(0, 8, 0, 0);
            header->show();
        }
        header->setText(day.label);
        m_stack->addWidget(header);
        m_dayHeaders.insert(day.key, header);
        for (const Message &message : day.messages) {
            NativeMessageBubble *bubble = bubbleFor(message);
            m_stack->addWidget(bubble);
            m_bubbles.insert(message.id, bubble);
            m_lastBubble = bubble;
        }
    }
    // A short thread stays at the top.
    m_stack->addStretch(1);
    qDeleteAll(previous);
    qDeleteAll(previousHeaders);
}

void NativeConversationView::updateToolbar()
{
    const std::optional<Contact> known = contact();
    m_fingerprint->setVisible(known.has_value());
    if (!known)
        return;
    const QFontMetrics metrics(m_fingerprint->font());
    m_fingerprint->setText(metrics.elidedText(known->fingerprint, Qt::ElideMiddle, fingerprintMaximumWidth));
}

void NativeConversationView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        scrollToBottom(false);
}

void NativeConversationView::settleThread()
{
    // The scroll area sizes the thread when its posted layout requests run; the scroll target is needed
    // now. A second pass follows a scroll bar that came or went and changed the width.
    for (int pass = 0; pass < 2; ++pass) {
        const QSize viewport = m_scroll->viewport()->size();
        const int wanted = m_content->hasHeightForWidth() ? m_content->heightForWidth(viewport.width())
                                                          : m_content->sizeHint().height();
        m_content->resize(viewport.width(), std::max(wanted, viewport.height()));
    }
}

void NativeConversationView::scrollToBottom(bool animated)
{
    m_scrollAnimation->stop();
    // Hidden, there is nothing to move: coming on screen scrolls to the newest message.
    if (!m_lastMessageID || !m_lastBubble || !isVisible())
        return;
    settleThread();
    QScrollBar *bar = m_scroll->verticalScrollBar();
    const int bottom = m_lastBubble->geometry().bottom() + 1;
    const int target = std::clamp(bottom - m_scroll->viewport()->height(), bar->minimum(), bar->maximum());
    if (!animated) {
        bar->setValue(target);
        return;
    }
    m_scrollAnimation->setStartValue(bar->value());
    m_scrollAnimation->setEndValue(target);
    m_scrollAnimation->start();
}
