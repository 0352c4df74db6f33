/*
 * Puts the sidebar and a detail column side by side in a splitter and swaps the detail view as the
 * selection changes. The selection is not stored here: the sidebar and the toolbar's button write
 * it to the source, and the source's change signal brings it back to refreshDetail(). That method
 * compares the selection with the type of the view now shown and replaces the view only where it
 * does not fit. showDetail() carries out the swap, moves the new view's title item into the
 * toolbar and renews the tab order.
 */
#include "windows/Native/NativeSplitView.h"

#include "ui/Icons.h"
#include "ui/Palette.h"
#include "windows/ContentUnavailableView.h"
#include "windows/Native/NativeChatModel.h"
#include "windows/Native/NativeConversationView.h"
#include "windows/Native/NativeProfileView.h"
#include "windows/Native/NativeSidebarView.h"
#include "windows/ShownRefresh.h"

#include <QBoxLayout>
#include <QListView>
#include <QPainter>
#include <QSplitter>
#include <QToolButton>

namespace {

constexpr int toolbarHeight = 52;

// The detail column's title area, closed by a hairline.
class ToolbarBar final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QColor line = Palette::primary(palette());
        line.setAlphaF(0.1f);
        // Fills the bottom pixel row, which the bar's layout leaves free with its bottom margin of
        // 1.
        painter.fillRect(QRectF(0, height() - 1, width(), 1), line);
    }
};

QWidget *placeholder()
{
    return new ContentUnavailableView(QStringLiteral("选择一个会话"), QStringLiteral("bubble.left.and.bubble.right"),
                                      QStringLiteral("从左侧选择一个 Agent 开始对话，或打开个人中心。"));
}

} // namespace

NativeSplitView::NativeSplitView(AppState &app, NativeChatModel &model, bool isLive, QWidget *parent)
    : QWidget(parent)
    , m_app(app)
    , m_model(model)
    , m_isLive(isLive)
    , m_splitter(new QSplitter(Qt::Horizontal))
    , m_sidebar(new NativeSidebarView(app, model, isLive))
    , m_detailColumn(new QWidget)
    , m_toolbarRow(new QHBoxLayout)
{
    m_sidebar->setMinimumWidth(sidebarMinimumWidth);
    m_sidebar->setMaximumWidth(sidebarMaximumWidth);

    auto *column = new QVBoxLayout(m_detailColumn);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The toolbar is the column's first item; showDetail() adds the detail below it.
    column->addWidget(detailToolbar());

    m_splitter->addWidget(m_sidebar);
    m_splitter->addWidget(m_detailColumn);
    m_splitter->setChildrenCollapsible(false);
    // When the window is resized, the detail column takes the change in width and the sidebar
    // keeps its own.
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({sidebarIdealWidth, QWIDGETSIZE_MAX});

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_splitter);

    auto *whenShown = new ShownRefresh(*this, [this] { refreshDetail(); });
    connect(&m_app, &AppState::changed, whenShown, &ShownRefresh::request);
    connect(&m_model, &NativeChatModel::changed, whenShown, &ShownRefresh::request);
    // Needs the toolbar built above, because the first showDetail() fills m_toolbarRow and ends
    // the tab order at m_profileButton.
    refreshDetail();
}

NativeSplitView::~NativeSplitView() = default;

QWidget *NativeSplitView::detailToolbar()
{
    auto *bar = new ToolbarBar;
    bar->setFixedHeight(toolbarHeight);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 0, 8, 1);
    m_toolbarRow->setContentsMargins(0, 0, 0, 0);
    // The stretch gives the title item all the room up to the button, which stays at the trailing
    // end.
    row->addLayout(m_toolbarRow, 1);

    auto *button = new QToolButton;
    button->setText(QStringLiteral("个人中心"));
    button->setToolTip(QStringLiteral("打开个人中心"));
    button->setIcon(QIcon(
        Icons::tinted(QStringLiteral("person.crop.circle"), 16, Palette::primary(palette()), devicePixelRatioF())));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    connect(button, &QToolButton::clicked, this, [this] {
        if (m_isLive)
            m_app.setSelection(DetailSelection::profile());
        else
            m_model.setRoute(NativeRoute::profile());
    });
    m_profileButton = button;
    row->addWidget(button, 0, Qt::AlignVCenter);
    return bar;
}

bool NativeSplitView::clearSearch()
{
    // False for a hidden view as well as for an empty search, so the caller cannot tell the two
    // apart.
    return isVisible() && m_sidebar->clearSearch();
}

std::optional<DetailSelection> NativeSplitView::selection() const
{
    return m_isLive ? m_app.selection() : m_model.route();
}

// The type of m_detail tells what is on show. On the first call it is null, each cast then gives
// null, and a view is built whatever the selection. A profile view or placeholder that already
// fits is left as it is.
void NativeSplitView::refreshDetail()
{
    const std::optional<DetailSelection> selected = selection();
    if (!selected) {
        if (!qobject_cast<ContentUnavailableView *>(m_detail))
            showDetail(placeholder());
    } else if (selected->kind == DetailSelection::Kind::profile) {
        if (!qobject_cast<NativeProfileView *>(m_detail))
            showDetail(new NativeProfileView(m_app, m_model, m_isLive));
    } else if (auto *shown = qobject_cast<NativeConversationView *>(m_detail)) {
        // Going from one conversation to another keeps the view and changes its peer; for the same
        // peer nothing happens, so an ordinary change of the source does not disturb it.
        if (DetailSelection::conversation(shown->peer()) != *selected)
            shown->setPeer(selected->handle);
    } else {
        auto *conversation = new NativeConversationView(m_app, m_model, selected->handle, m_isLive);
        showDetail(conversation, conversation->toolbarContent());
    }
}

void NativeSplitView::showDetail(QWidget *detail, QWidget *toolbarItem)
{
    auto *column = static_cast<QBoxLayout *>(m_detailColumn->layout());
    if (m_detail) {
        // The new view takes over the old one's place and its stretch of 1. The returned layout
        // item belongs to the caller, and the old view has to be deleted separately.
        delete column->replaceWidget(m_detail, detail);
        delete m_detail;
    } else {
        column->addWidget(detail, 1);
    }
    // The old title item goes after its view, whose children it holds.
    while (QLayoutItem *item = m_toolbarRow->takeAt(0))
        delete item;
    delete m_toolbarItem;
    m_detail = detail;
    m_toolbarItem = toolbarItem;
    if (toolbarItem) {
        // The item may still be managed by a layout inside the conversation view, so it is taken
        // out before the toolbar's row adopts it. From then on it is the toolbar's child and does
        // not go away with its view, which is why this method deletes m_toolbarItem itself.
        if (QWidget *holder = toolbarItem->parentWidget(); holder && holder->layout())
            holder->layout()->removeWidget(toolbarItem);
        m_toolbarRow->addWidget(toolbarItem);
    } else {
        m_toolbarRow->addStretch(1);
    }
    orderTabStops();
}

void NativeSplitView::orderTabStops()
{
    // A detail made later stands last in the window's order; Tab follows the layout instead: the
    // sidebar, the detail, the toolbar's button.
    QWidget *previous = m_sidebar->list();
    // Links each stop to the one before it: with two fields in the detail, the order becomes list,
    // first field, second field, button. Widgets that Tab does not reach are passed over, and a
    // detail without stops links the list straight to the button.
    for (QWidget *stop : m_detail->findChildren<QWidget *>()) {
        if (stop->focusPolicy() & Qt::TabFocus) {
            QWidget::setTabOrder(previous, stop);
            previous = stop;
        }
    }
    QWidget::setTabOrder(previous, m_profileButton);
}
