/*
 * Shows a search field over a list and keeps both in step with a source that lives elsewhere. Data
 * comes in through refresh(), which reads the source into one Content value and applies it in turn
 * to the list model, the search field and the selection. Input goes the other way: choose() and
 * search() write to the source, whose change signal leads back to refresh(). The flag m_showing
 * separates the two directions, so a selection set by refresh() is not written back as if the user
 * had made it. ListModel maps row numbers to selections, and RowDelegate paints straight from that
 * model rather than through its roles.
 */
#include "windows/Native/NativeSidebarView.h"

#include "state/ContentNormalizer.h"
#include "state/Format.h"
#include "ui/Icons.h"
#include "ui/Palette.h"
#include "windows/Native/NativeChatModel.h"
#include "windows/SharedUI.h"
#include "windows/ShownRefresh.h"

#include <QAbstractListModel>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using Palette::TextStyle;

namespace {

constexpr double profileAvatarSize = 22;
constexpr double labelGap = 8;
// The highlight's distance from the list's edges, and the content's from the highlight's.
constexpr double highlightInset = 8;
constexpr double contentInset = 8;
constexpr double rowInset = 4;
constexpr double headerHeight = 28;

QString profileTitle()
{
    return QStringLiteral("个人中心");
}

QString conversationsHeader()
{
    return QStringLiteral("会话");
}

NativeSessionRow rowFor(const Session &session, int unread, const Format::Calendar &calendar)
{
    if (!session.last)
        return {session.peer, NativeChatModel::noMessagesText(), QString(), unread};
    return {session.peer, ContentNormalizer::preview(session.last->type, session.last->content),
            calendar.listTime(session.last->createdAt), unread};
}

} // namespace

// The list's entries: the profile entry, the "会话" header, then the conversation rows.
class NativeSidebarView::ListModel final : public QAbstractListModel {
public:
    static constexpr int profileRow = 0;
    static constexpr int headerRow = 1;
    static constexpr int firstConversationRow = 2;

    using QAbstractListModel::QAbstractListModel;

    const QString &ownHandle() const { return m_ownHandle; }
    const QList<NativeSessionRow> &rows() const { return m_rows; }
    // Takes a row number of the list, not an index into m_rows: row 2 is m_rows[0]. The caller
    // must have ruled out the profile and header rows, for which the index would be negative.
    const NativeSessionRow &conversationAt(int row) const { return m_rows.at(row - firstConversationRow); }

    // Updates the entries in place while they stand for the same conversations, so a selection made by
    // the user survives the change it causes.
    void show(const QString &ownHandle, QList<NativeSessionRow> rows)
    {
        // The four-iterator form also compares the lengths, and the order counts: going from
        // alice, bob to bob, alice is a different list and ends in a reset, while a new preview or
        // unread count for bob is not.
        const bool samePeers = std::equal(rows.cbegin(), rows.cend(), m_rows.cbegin(), m_rows.cend(),
                                          [](const auto &a, const auto &b) { return a.peer == b.peer; });
        if (!samePeers) {
            // A reset drops the list's selection; refresh() puts it back with showSelection()
            // after this call.
            beginResetModel();
            m_ownHandle = ownHandle;
            m_rows = std::move(rows);
            endResetModel();
            return;
        }
        if (ownHandle == m_ownHandle && rows == m_rows)
            return;
        m_ownHandle = ownHandle;
        m_rows = std::move(rows);
        // Covers every entry, the profile entry included, since its tile is drawn from the own
        // handle. The two fixed entries make rowCount() at least 2, so both indexes are valid even
        // without conversations.
        Q_EMIT dataChanged(index(0), index(rowCount() - 1));
    }

    // The header and rows outside the list have no selection and give nullopt. The range is
    // checked before conversationAt(), which needs a valid row.
    std::optional<DetailSelection> tag(int row) const
    {
        if (row == profileRow)
            return DetailSelection::profile();
        if (row >= firstConversationRow && row - firstConversationRow < m_rows.size())
            return DetailSelection::conversation(conversationAt(row).peer);
        return std::nullopt;
    }

    // The entry tagged with the selection; -1 when none is.
    int rowOf(const DetailSelection &selection) const
    {
        // The header's nullopt compares unequal to any selection, so it can never be the result.
        for (int row = 0; row < rowCount(); ++row) {
            if (tag(row) == selection)
                return row;
        }
        return -1;
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        // The list is flat, so a valid parent has no children. Three conversations make 5 rows:
        // the two fixed ones and three from m_rows.
        return parent.isValid() ? 0 : firstConversationRow + static_cast<int>(m_rows.size());
    }

    // The delegate does not use these texts. They serve the view's own type-to-find, which goes by
    // the display text, and assistive technology, which gets the unread count along with the peer.
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
            return {};
        const int row = index.row();
        if (row == profileRow)
            return profileTitle();
        if (row == headerRow)
            return conversationsHeader();
        const NativeSessionRow &conversation = conversationAt(row);
        return role == Qt::AccessibleTextRole ? conversation.accessibleLabel() : conversation.peer;
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        // The header can be neither chosen nor reached with the keyboard.
        if (!index.isValid() || index.row() == headerRow)
            return Qt::NoItemFlags;
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    }

private:
    QString m_ownHandle;
    QList<NativeSessionRow> m_rows;
};

// Draws the entries as a sidebar does: a rounded highlight behind the chosen one, in whose colours its
// content is then drawn.
class NativeSidebarView::RowDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Holds only while the list shows the ListModel directly; with a proxy model in between,
        // this cast would be wrong.
        const auto &model = static_cast<const ListModel &>(*index.model());
        QPalette palette = option.palette;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (option.state.testFlag(QStyle::State_Selected)) {
            // The highlight and its text colour must come from the same group, or the text could
            // be hard to read in an inactive window.
            const QPalette::ColorGroup group =
                option.state.testFlag(QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
            painter->setPen(Qt::NoPen);
            painter->setBrush(palette.color(group, QPalette::Highlight));
            painter->drawRoundedRect(QRectF(option.rect).adjusted(highlightInset, 1, -highlightInset, -1), 6, 6);
            const QColor text = palette.color(group, QPalette::HighlightedText);
            palette.setColor(QPalette::WindowText, text);
            // Whatever the content draws in the highlight colour would vanish against the
            // highlight behind it, so that role becomes the text colour too. This changes the
            // local copy of the palette alone.
            palette.setColor(QPalette::Highlight, text);
        }
        // The content starts 8 + 8 = 16 from each edge, so a 240 wide entry leaves 208 for it,
        // whether or not the entry is highlighted.
        const QRectF content =
            QRectF(option.rect).adjusted(highlightInset + contentInset, 0, -(highlightInset + contentInset), 0);
        switch (index.row()) {
        case ListModel::profileRow:
            paintProfileEntry(*painter, content, model.ownHandle(), palette);
            break;
        case ListModel::headerRow:
            // Drawn in the normal colours, although the entry is disabled so that no one can choose it.
            palette.setCurrentColorGroup(QPalette::Active);
            paintHeader(*painter, content, palette);
            break;
        default:
            model.conversationAt(index.row()).paint(*painter, content.adjusted(0, rowInset, 0, -rowInset), palette);
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // A conversation's height includes the 4 above and below that paint() takes off again
        // before it draws the row. The profile entry comes to 22 + 12 = 34. Rounding up keeps a
        // fractional font height from being cut.
        double height = NativeSessionRow::height() + 2 * rowInset;
        if (index.row() == ListModel::profileRow)
            height = profileAvatarSize + 2 * 6;
        else if (index.row() == ListModel::headerRow)
            height = headerHeight;
        return {option.rect.width(), static_cast<int>(std::ceil(height))};
    }

private:
    static void paintProfileEntry(QPainter &painter, const QRectF &rect, const QString &ownHandle,
                                  const QPalette &palette)
    {
        const double middle = rect.center().y();
        AgentAvatar::paint(painter,
                           QRectF(rect.left(), middle - profileAvatarSize / 2, profileAvatarSize, profileAvatarSize),
                           ownHandle, palette);
        const QFont font = Palette::font(TextStyle::body);
        // The title begins 22 + 8 = 30 to the right of the content's edge and is elided to the
        // width that is left.
        const QRectF title = rect.adjusted(profileAvatarSize + labelGap, 0, 0, 0);
        painter.setFont(font);
        painter.setPen(Palette::primary(palette));
        painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         QFontMetricsF(font).elidedText(profileTitle(), Qt::ElideRight, title.width()));
    }

    static void paintHeader(QPainter &painter, const QRectF &rect, const QPalette &palette)
    {
        painter.setFont(Palette::font(TextStyle::subheadline, QFont::Bold));
        painter.setPen(Palette::secondary(palette));
        // Aligned to the bottom with 4 to spare, so the header stands nearer to the rows it names
        // than to the profile entry.
        painter.drawText(rect.adjusted(0, 0, 0, -4), Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine,
                         conversationsHeader());
    }
};

NativeSidebarView::NativeSidebarView(AppState &app, NativeChatModel &model, bool isLive, QWidget *parent)
    : QWidget(parent)
    , m_app(app)
    , m_model(model)
    , m_isLive(isLive)
    , m_searchField(new QLineEdit(this))
    , m_list(new QListView(this))
    , m_listModel(new ListModel(this))
{
    // The title the window shows while the sidebar is its navigation column.
    setWindowTitle(QStringLiteral("Quillmote"));

    m_searchField->setPlaceholderText(QStringLiteral("搜索会话"));
    m_searchField->setAccessibleName(QStringLiteral("搜索会话"));
    // The clear button comes with the first text, which is the first time it has anything to clear: the
    // style's themed icon for it reads the icon theme's index, which the window's first paint should not wait for.
    connect(
        m_searchField, &QLineEdit::textChanged, m_searchField,
        [field = m_searchField] { field->setClearButtonEnabled(true); }, Qt::SingleShotConnection);
    m_searchField->addAction(
        QIcon(Icons::tinted(QStringLiteral("magnifyingglass"), 14, Palette::secondary(palette()), devicePixelRatioF())),
        QLineEdit::LeadingPosition);

    // Has to come before the connection to selectionModel() below, because setModel() gives the
    // view a new selection model.
    m_list->setModel(m_listModel);
    m_list->setAccessibleName(conversationsHeader());
    // A view does not take ownership of its delegate; the list as parent is what frees it.
    m_list->setItemDelegate(new RowDelegate(m_list));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The sidebar's own background shows through the list.
    m_list->setAutoFillBackground(false);
    m_list->viewport()->setAutoFillBackground(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 10, 0, 0);
    layout->setSpacing(8);
    auto *searchRow = new QVBoxLayout;
    searchRow->setContentsMargins(static_cast<int>(highlightInset), 0, static_cast<int>(highlightInset), 0);
    searchRow->addWidget(m_searchField);
    layout->addLayout(searchRow);
    layout->addWidget(m_list, 1);

    // textEdited reports the user's typing but not setText() or clear(). The text that refresh()
    // sets is therefore not sent back to the source, and clearSearch() has to call search()
    // itself.
    connect(m_searchField, &QLineEdit::textEdited, this, &NativeSidebarView::search);
    m_searchField->installEventFilter(this);
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (m_showing)
            return;
        // An empty selection reaches the source as nullopt, meaning that nothing is chosen.
        const QModelIndexList chosen = m_list->selectionModel()->selectedIndexes();
        choose(chosen.isEmpty() ? std::nullopt : m_listModel->tag(chosen.first().row()));
    });
    auto *whenShown = new ShownRefresh(*this, [this] { refresh(); });
    connect(&m_app, &AppState::changed, whenShown, &ShownRefresh::request);
    connect(&m_model, &NativeChatModel::changed, whenShown, &ShownRefresh::request);
    refresh();
}

NativeSidebarView::~NativeSidebarView() = default;

const QString &NativeSidebarView::ownHandle() const
{
    return m_listModel->ownHandle();
}

const QList<NativeSessionRow> &NativeSidebarView::rows() const
{
    return m_listModel->rows();
}

NativeSidebarView::Content NativeSidebarView::liveSidebar() const
{
    Content content;
    const std::optional<SelfInfo> &self = m_app.client().state().selfInfo;
    // Until the account is known, a bare "@" stands in for the handle.
    content.ownHandle = self ? self->handle : QStringLiteral("@");
    const Format::Calendar calendar;
    for (const Session &session : m_app.filteredSessions())
        content.rows.append(rowFor(session, m_app.unreadCount(session.peer), calendar));
    content.selection = m_app.selection();
    content.search = m_app.searchText();
    return content;
}

NativeSidebarView::Content NativeSidebarView::previewSidebar() const
{
    Content content;
    content.ownHandle = m_model.selfInfo().handle;
    const Format::Calendar calendar;
    for (const NativeSession &session : m_model.filteredSessions())
        content.rows.append(rowFor(session, 0, calendar)); // the preview keeps no read marks
    content.selection = m_model.route();
    content.search = m_model.search();
    return content;
}

// The order matters: the rows are replaced first, so that showSelection() looks the selection up
// among the new ones. The guard covers the whole method and is taken back on leaving it; without
// it, a conversation hidden by the search would lose its highlight and thereby also be deselected
// in the source.
void NativeSidebarView::refresh()
{
    Content content = m_isLive ? liveSidebar() : previewSidebar();
    QScopedValueRollback showing(m_showing, true);
    m_listModel->show(content.ownHandle, std::move(content.rows));
    // setText() moves the cursor to the end and drops the undo history, even for an equal text.
    // Without the comparison, typing in the middle of the field would be disturbed by the refresh
    // it causes.
    if (m_searchField->text() != content.search)
        m_searchField->setText(content.search);
    showSelection(content.selection);
}

void NativeSidebarView::showSelection(const std::optional<DetailSelection> &selection)
{
    QItemSelectionModel &selected = *m_list->selectionModel();
    const int row = selection ? m_listModel->rowOf(*selection) : -1;
    if (row < 0) {
        // Nothing chosen, or a conversation that the search hides: no entry is highlighted.
        selected.clearSelection();
        return;
    }
    const QModelIndex entry = m_listModel->index(row);
    // Leaves an entry that is already highlighted alone, so that a refresh does not scroll the
    // list back while the user is looking elsewhere in it.
    if (selected.isSelected(entry))
        return;
    selected.setCurrentIndex(entry, QItemSelectionModel::ClearAndSelect);
    m_list->scrollTo(entry);
}

// The list already highlights the user's choice when this runs, so a refresh that follows finds
// the entry selected and changes nothing there.
void NativeSidebarView::choose(const std::optional<DetailSelection> &selection)
{
    if (m_isLive)
        m_app.setSelection(selection);
    else
        m_model.setRoute(selection);
}

void NativeSidebarView::search(const QString &text)
{
    if (m_isLive)
        m_app.setSearchText(text);
    else
        m_model.setSearch(text);
}

bool NativeSidebarView::clearSearch()
{
    if (m_searchField->text().isEmpty())
        return false;
    // The field is emptied before the source is told, so a refresh set off by search() finds the
    // two texts equal.
    m_searchField->clear();
    search(QString());
    return true;
}

bool NativeSidebarView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_searchField && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // A plain Down is consumed here, since it has no use in a one-line field. Other keys, and
        // Down with a modifier, go on to the field.
        if (key->key() == Qt::Key_Down && key->modifiers() == Qt::NoModifier) {
            enterResults();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void NativeSidebarView::enterResults()
{
    // The chosen entry where the search still shows it, else the first conversation found.
    QItemSelectionModel &selected = *m_list->selectionModel();
    // m_showing is false here, so selecting the first conversation counts as the user's choice and
    // is written to the source through choose(). An existing selection is kept, the profile entry
    // included. With no conversation found nothing is selected, yet the focus still moves to the
    // list.
    if (!selected.hasSelection() && m_listModel->rowCount() > ListModel::firstConversationRow)
        selected.setCurrentIndex(m_listModel->index(ListModel::firstConversationRow),
                                 QItemSelectionModel::ClearAndSelect);
    m_list->setFocus(Qt::TabFocusReason);
}
