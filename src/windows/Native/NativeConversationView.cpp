/*
 * Shows one peer's messages as day headers and bubbles in a lazily built stack, and scrolls to the
 * last message when it changes. A change of either source requests refresh(), which relabels the
 * days when peer and revision are as shown, appends rows when messages were just added at the end,
 * and otherwise rebuilds the row list. m_messages, m_days and m_rows refer to each other by index
 * and must be in place before the stack hears of new rows, because makeRow() looks them up by row
 * number. Scrolling aims at m_lastRow, the row of the thread's last message.
 */
#include "windows/Native/NativeConversationView.h"

#include "state/Format.h"
#include "ui/Palette.h"
#include "ui/WrappingLabel.h"
#include "windows/HandleLabel.h"
#include "windows/LazyStack.h"
#include "windows/Native/NativeMessageBubble.h"
#include "windows/SharedUI.h"
#include "windows/ShownRefresh.h"

#include <QBoxLayout>
#include <QEasingCurve>
#include <QFontMetrics>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QShowEvent>
#include <QVariantAnimation>

#include <algorithm>

namespace {

// Both the label's maximum width and the width its text is elided to, so the shortened fingerprint
// is cut for the room it gets.
constexpr int fingerprintMaximumWidth = 220;
constexpr int glideMilliseconds = 200;

// A centred line of secondary caption text.
QLabel *captionLine(const QString &text, QWidget *parent = nullptr)
{
    auto *label = new WrappingLabel(text, parent);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setFont(Palette::font(Palette::TextStyle::caption));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Palette::secondary(palette));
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
        // Derived from the text colour at paint time, so the line follows a change of palette.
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
    , m_handle(new HandleLabel(handleText(peer, QFont::DemiBold), Palette::font(Palette::TextStyle::headline)))
    , m_toolbarTitle(new QVBoxLayout)
    , m_fingerprint(new QLabel)
    , m_thread(new LazyStack)
    , m_scrollAnimation(new QVariantAnimation(this))
    , m_refresh(new ShownRefresh(*this, [this] { refresh(); }))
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
    m_fingerprint->setFont(Palette::monospaced(Palette::TextStyle::caption2));
    QPalette secondary = m_fingerprint->palette();
    secondary.setColor(QPalette::WindowText, Palette::secondary(secondary));
    m_fingerprint->setPalette(secondary);
    m_toolbarTitle->addWidget(m_fingerprint, 0, Qt::AlignLeft);
    toolbarRow->addLayout(m_toolbarTitle);
    toolbarRow->addStretch(1);

    m_thread->setContentMargins(QMargins(16, 12, 16, 12));
    m_thread->setSpacing(10);
    m_thread->setFrameShape(QFrame::NoFrame);
    m_thread->viewport()->setAutoFillBackground(false);
    m_thread->setFactory([this](int row) { return makeRow(row); });
    m_thread->setAccessibleName(QStringLiteral("消息"));

    QLabel *footerHint = captionLine(QStringLiteral("在 CLI 回复 · App 仅查看"));
    footerHint->setObjectName(QStringLiteral("footerHint"));
    footerHint->setContentsMargins(0, 8, 0, 8);
    footerHint->setAutoFillBackground(true);

    auto *body = new QVBoxLayout(this);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    body->addWidget(m_toolbar);
    body->addWidget(m_thread, 1);
    body->addWidget(new Divider);
    body->addWidget(footerHint);

    m_scrollAnimation->setDuration(glideMilliseconds);
    m_scrollAnimation->setEasingCurve(easeOut());
    connect(m_scrollAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { glideStep(value.toInt()); });

    // Both sources are watched; only the one `isLive` picks is read.
    connect(&m_app, &AppState::changed, m_refresh, &ShownRefresh::request);
    connect(&m_model, &NativeChatModel::changed, m_refresh, &ShownRefresh::request);
    // Set before the first refresh(), which then finds the last message unchanged and does not
    // start a glide; showEvent() does the first scroll.
    m_lastMessageID = lastMessageID();
    refresh();
}

NativeConversationView::~NativeConversationView() = default;

// The new peer makes source() differ from m_shownSource, so refresh() goes past its short path,
// and onlyAppended() refuses to extend the other peer's rows. Setting the same peer again at an
// unchanged revision just renews the day labels.
void NativeConversationView::setPeer(const QString &peer)
{
    m_peer = peer;
    m_avatar->setHandle(peer);
    m_handle->setText(handleText(peer, QFont::DemiBold));
    refresh();
}

// Groups by day key, not by adjacency: a message joins the day that already has its key, wherever
// that day stands. Keys A, B, A give two days, A with messages 0 and 2 and B with message 1. A day
// holds indexes into `messages`, so `known` must describe the first `from` messages of that same
// list.
std::vector<NativeConversationView::Day> NativeConversationView::days(const QList<Message> &messages,
                                                                      std::vector<Day> known, int from)
{
    const Format::Calendar calendar;
    QHash<QString, std::size_t> dayOfKey;
    for (std::size_t day = 0; day < known.size(); ++day)
        dayOfKey.insert(known[day].key, day);
    for (int i = from; i < messages.size(); ++i) {
        const QString &createdAt = messages[i].createdAt;
        QString key = calendar.dayKey(createdAt);
        if (const auto day = dayOfKey.constFind(key); day != dayOfKey.cend()) {
            known[*day].messages.append(i);
            continue;
        }
        // Comes before the push, while known.size() is still the index the new day will get and
        // `key` has not been moved from.
        dayOfKey.insert(key, known.size());
        known.push_back(Day{std::move(key), calendar.daySeparator(createdAt), {i}});
    }
    return known;
}

// Compares `thread` with the messages shown so far, so it must run while m_messages and m_days
// still belong together. With 3 messages shown and 5 in the thread, the first 3 matching by id and
// time, just messages 3 and 4 are grouped. If a shown message is gone, replaced or has another
// time, everything is grouped anew.
std::vector<NativeConversationView::Day> NativeConversationView::daysOf(const QList<Message> &thread) const
{
    // Messages added at the end leave the days of the others as they were.
    qsizetype kept = 0;
    while (kept < m_messages.size() && kept < thread.size() && m_messages[kept].id == thread[kept].id &&
           m_messages[kept].createdAt == thread[kept].createdAt)
        ++kept;
    if (kept == 0 || kept < m_messages.size())
        return days(thread);
    std::vector<Day> continued = days(thread, m_days, static_cast<int>(kept));
    const Format::Calendar calendar; // the words of the kept days may have changed with the date
    // first() is valid because a day is created together with its first message.
    for (Day &day : continued)
        day.label = calendar.daySeparator(thread[day.messages.first()].createdAt);
    return continued;
}

QList<NativeDayGroup> NativeConversationView::groups(const QList<Message> &messages)
{
    QList<NativeDayGroup> groups;
    for (const Day &day : days(messages)) {
        NativeDayGroup group{day.key, day.label, {}};
        for (const int message : day.messages)
            group.messages.append(messages[message]);
        groups.append(std::move(group));
    }
    return groups;
}

// Asks the source rather than m_messages, because the constructor needs the answer before
// refresh() has filled that list.
std::optional<QString> NativeConversationView::lastMessageID() const
{
    // Of a live thread only the last message is read.
    const QList<Message> thread =
        m_isLive ? m_app.index().conversation(m_peer, m_app.index().threadSize(m_peer) - 1) : messages();
    if (thread.isEmpty())
        return std::nullopt;
    return thread.last().id;
}

// Finds bubbles that exist as widgets now: the result is null for an unknown id and also for a
// message far from view. The stack lets go of distant rows, so the pointer should not be kept.
NativeMessageBubble *NativeConversationView::bubble(const QString &messageID) const
{
    for (const int row : m_thread->realizedRows()) {
        auto *bubble = qobject_cast<NativeMessageBubble *>(m_thread->widget(row));
        if (bubble && bubble->message().id == messageID)
            return bubble;
    }
    return nullptr;
}

QList<Message> NativeConversationView::messages() const
{
    return m_isLive ? m_app.conversation(m_peer) : m_model.conversation(m_peer);
}

std::optional<Contact> NativeConversationView::contact() const
{
    return m_isLive ? m_app.contact(m_peer) : m_model.contact(m_peer);
}

NativeConversationView::Source NativeConversationView::source() const
{
    // The preview's model never changes its messages.
    return {m_peer, m_isLive ? m_app.client().revision() : 0};
}

void NativeConversationView::refresh()
{
    // Most announcements of the source (every poll of the server) bring the document it had.
    if (m_shownSource == source())
        return refreshDayLabels();
    // A new message in a long thread costs what it costs in a short one: only the added ones are read.
    const bool appended = onlyAppended() && appendToThread(m_app.index().conversation(m_peer, m_messages.size()));
    // Assigned after onlyAppended(), which needs the peer of the rows still on show. A failed
    // append has changed no member, so the full rebuild below starts from a consistent state.
    m_shownSource = source();
    if (!appended)
        rebuildThread(messages());
    // Covers exactly the messages now shown, so it has to follow the update of m_messages; the
    // next onlyAppended() compares it with the digest of the same number of messages.
    if (m_isLive)
        m_digest = m_app.index().threadDigest(m_peer, m_messages.size());
    updateToolbar();
    const std::optional<QString> last = m_messages.isEmpty() ? std::nullopt : std::optional(m_messages.last().id);
    // The id is recorded even while the view is hidden and scrollToBottom() does nothing;
    // showEvent() makes up for the missed scroll.
    if (last != m_lastMessageID) {
        m_lastMessageID = last;
        scrollToBottom(true);
    }
}

namespace {

// The thread's rows by kind: day headers by day key, bubbles by message id.
enum RowKind { dayHeader, messageBubble };

} // namespace

// Lays the thread out as a header row followed by its messages, day by day. Days with messages 0,
// 1 and 2 give the rows header, 0, 1, header, 2. Keys let the stack carry widgets over, so message
// ids must be unique within the thread; `renewed` lists the rows whose existing widget shows
// outdated content.
void NativeConversationView::rebuildThread(const QList<Message> &thread)
{
    std::vector<Day> newDays = daysOf(thread);
    // Only rows that have a widget need a look at whether their content changed: the others are made
    // from the new content when they come into view.
    QHash<LazyStack::Key, int> shownRows;
    for (const int row : m_thread->realizedRows())
        shownRows.insert(m_thread->key(row), row);
    // Looks up the old row behind a key and compares it through m_rows, m_days and m_messages,
    // which therefore keep their old contents until the loop is done.
    const auto changed = [&](const LazyStack::Key &key, auto sameContent) {
        const auto shown = shownRows.constFind(key);
        return shown != shownRows.cend() && !sameContent(m_rows[static_cast<std::size_t>(*shown)]);
    };

    std::vector<Row> rows;
    rows.reserve(static_cast<std::size_t>(thread.size()) + newDays.size());
    QList<LazyStack::Key> keys;
    keys.reserve(static_cast<qsizetype>(rows.capacity()));
    QList<int> renewed;
    m_lastRow = -1;
    for (std::size_t d = 0; d < newDays.size(); ++d) {
        const Day &day = newDays[d];
        keys.append({dayHeader, day.key});
        if (changed(keys.last(), [&](const Row &old) {
                return old.message < 0 && m_days[static_cast<std::size_t>(old.day)].label == day.label;
            }))
            renewed << static_cast<int>(rows.size());
        rows.push_back({static_cast<int>(d), -1});
        for (const int message : day.messages) {
            keys.append({messageBubble, thread[message].id});
            if (changed(keys.last(),
                        [&](const Row &old) { return old.message >= 0 && m_messages[old.message] == thread[message]; }))
                renewed << static_cast<int>(rows.size());
            // The last message need not be in the last row. With day keys A, B, A the rows are
            // header, 0, 2, header, 1, so message 2 gives m_lastRow 2 while the last row is 4. An
            // empty thread leaves it at -1.
            if (message == thread.size() - 1)
                m_lastRow = static_cast<int>(rows.size());
            rows.push_back({static_cast<int>(d), message});
        }
    }
    // Replaced before setRows(), since the factory reads these members by the new row numbers.
    m_messages = thread;
    m_days = std::move(newDays);
    m_rows = std::move(rows);
    m_thread->setRows(keys, renewed);
    // Coming on screen shows the newest message: the rows worth making first are the last ones.
    if (!isVisible())
        m_thread->placeAtEnd();
}

// True when the live thread has grown and its beginning is what is shown: with 40 messages shown
// and 42 in the thread, the digest of the first 40 must equal m_digest. The preview always gets
// false and is rebuilt. The test for an empty m_messages also guarantees appendToThread() a last
// day to continue.
bool NativeConversationView::onlyAppended() const
{
    if (!m_isLive || !m_shownSource || m_shownSource->peer != m_peer || m_messages.isEmpty())
        return false;
    const ConversationIndex &index = m_app.index();
    return index.threadSize(m_peer) > m_messages.size() && index.threadDigest(m_peer, m_messages.size()) == m_digest;
}

// Expects `added` to start right after m_messages and m_days not to be empty. New rows and days
// are collected in locals first, so returning false leaves the view untouched for rebuildThread().
bool NativeConversationView::appendToThread(const QList<Message> &added)
{
    const Format::Calendar calendar;
    QList<LazyStack::Key> keys;
    std::vector<Row> rows;
    std::vector<Day> newDays;
    QList<int> toLastDay;
    for (qsizetype i = 0; i < added.size(); ++i) {
        const QString &createdAt = added[i].createdAt;
        const QString key = calendar.dayKey(createdAt);
        const int message = static_cast<int>(m_messages.size() + i);
        if (!newDays.empty() && newDays.back().key == key) {
            newDays.back().messages.append(message);
        } else if (newDays.empty() && m_days.back().key == key) {
            toLastDay.append(message);
        } else {
            // A day shown before, other than the last, would take the message in the middle of the rows.
            const auto hasKey = [&](const Day &day) { return day.key == key; };
            if (std::ranges::any_of(m_days, hasKey) || std::ranges::any_of(newDays, hasKey))
                return false;
            newDays.push_back(Day{key, calendar.daySeparator(createdAt), {message}});
            keys.append({dayHeader, key});
            rows.push_back({static_cast<int>(m_days.size() + newDays.size() - 1), -1});
        }
        keys.append({messageBubble, added[i].id});
        // Without a new day this is the index of the last shown day; otherwise it is that of the
        // newest added one. With 2 days shown it gives 1 at first, and 2 once one day has been
        // added.
        rows.push_back({static_cast<int>(m_days.size() + newDays.size() - 1), message});
    }
    m_messages.append(added);
    m_days.back().messages.append(toLastDay);
    // Here the last message is the last row, as additions go to the last day or to days after it.
    // Taken before m_rows grows: 5 rows plus 2 new ones give 6.
    m_lastRow = static_cast<int>(m_rows.size() + rows.size()) - 1;
    m_rows.insert(m_rows.end(), rows.cbegin(), rows.cend());
    m_days.insert(m_days.end(), std::make_move_iterator(newDays.begin()), std::make_move_iterator(newDays.end()));
    refreshDayLabels(); // the words of the kept days may have changed with the date
    // Called last, when rows, days and messages already include the additions that makeRow() may
    // be asked for.
    m_thread->appendRows(keys);
    return true;
}

// A negative message index marks a day header. The widget is returned without a parent because the
// stack takes ownership.
QWidget *NativeConversationView::makeRow(int row)
{
    const Row &entry = m_rows[static_cast<std::size_t>(row)];
    if (entry.message >= 0)
        return new NativeMessageBubble(m_messages[entry.message]);
    QLabel *header = captionLine(m_days[static_cast<std::size_t>(entry.day)].label);
    header->setContentsMargins(0, 8, 0, 0);
    return header;
}

// The labels are worded relative to the current date, so they can go stale while the messages stay
// the same. Headers that have a widget are rewritten in place; the others take the new label from
// m_days when makeRow() builds them.
void NativeConversationView::refreshDayLabels()
{
    const Format::Calendar calendar;
    for (Day &day : m_days)
        day.label = calendar.daySeparator(m_messages[day.messages.first()].createdAt);
    for (const int row : m_thread->realizedRows()) {
        const Row &entry = m_rows[static_cast<std::size_t>(row)];
        if (auto *header = qobject_cast<QLabel *>(m_thread->widget(row)); header && entry.message < 0)
            header->setText(m_days[static_cast<std::size_t>(entry.day)].label);
    }
}

void NativeConversationView::updateToolbar()
{
    const std::optional<Contact> known = contact();
    m_fingerprint->setVisible(known.has_value());
    if (!known)
        return;
    // Measured with the label's own font, which the constructor has set by now; the label holds
    // the shortened text, not the full fingerprint.
    const QFontMetrics metrics(m_fingerprint->font());
    m_fingerprint->setText(metrics.elidedText(known->fingerprint, Qt::ElideMiddle, fingerprintMaximumWidth));
}

void NativeConversationView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimized window is
    // restored; the user's scroll position is left alone then.
    if (!event->spontaneous())
        scrollToBottom(false);
}

// `distance` is what is left to travel, and the target is computed afresh at each step because
// measuring rows can move it. A target of 5000 with 600 left puts the bar at 4400.
void NativeConversationView::glideStep(int distance)
{
    if (m_lastRow >= 0)
        m_thread->verticalScrollBar()->setValue(m_thread->scrollTargetForBottomOf(m_lastRow) - distance);
}

void NativeConversationView::scrollToBottom(bool animated)
{
    // Stopped before the early return too, or a running glide would go on setting the scroll bar
    // against the new position.
    m_scrollAnimation->stop();
    // Hidden, there is nothing to move: coming on screen scrolls to the newest message.
    if (!m_lastMessageID || m_lastRow < 0 || !isVisible())
        return;
    QScrollBar *bar = m_thread->verticalScrollBar();
    const int target = m_thread->scrollTargetForBottomOf(m_lastRow);
    if (!animated) {
        bar->setValue(target);
        return;
    }
    // The glide runs in distance to the target row, which stays right while rows get measured on the
    // way; over a whole long thread it would build every bubble, so it starts a few screens short.
    const int reach = 3 * m_thread->viewport()->height();
    // With a viewport 600 high the reach is 1800: going from 2000 to a target of 10000, the glide
    // starts at 8200. The distance is negative when the view is below the target, and the glide
    // then runs upwards.
    m_scrollAnimation->setStartValue(std::clamp(target - bar->value(), -reach, reach));
    m_scrollAnimation->setEndValue(0);
    m_scrollAnimation->start();
}
