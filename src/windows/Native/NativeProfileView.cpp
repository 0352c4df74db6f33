/*
 * Lays out the account as a column of rounded sections inside a scroll area, or a loading notice
 * while no account is known. A change signal from either source goes through a ShownRefresh to
 * refresh(), which takes a snapshot with read() and compares it with the one kept in m_shown. A
 * differing snapshot is stored first, and then the whole content widget is built anew from it and
 * put in the old one's place. Section does its own painting: it takes the box and the hairlines
 * from the geometry the layout has given its rows.
 */
#include "windows/Native/NativeProfileView.h"

#include "state/AppState.h"
#include "ui/Icons.h"
#include "ui/Palette.h"
#include "ui/SelectableText.h"
#include "windows/ContentUnavailableView.h"
#include "windows/HandleLabel.h"
#include "windows/MiddleElidedText.h"
#include "windows/Native/NativeChatModel.h"
#include "windows/SharedUI.h"
#include "windows/ShownRefresh.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>

namespace {

QFont bodyFont()
{
    return Palette::font(Palette::TextStyle::body);
}

QPalette withText(QPalette palette, const QColor &color)
{
    palette.setColor(QPalette::WindowText, color);
    return palette;
}

// The plain format keeps Qt from guessing at rich text, so a text that happens to contain tags is
// shown as it is written.
QLabel *plainLabel(const QString &text, const QFont &font = bodyFont())
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

} // namespace

// One group of the form: an optional header over a rounded box whose rows are split by hairlines.
class NativeProfileView::Section final : public QWidget {
public:
    // The header goes into the column but not into m_rows, so the box that paintEvent() draws
    // begins below it.
    explicit Section(const QString &header = {}, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_column(new QVBoxLayout(this))
    {
        m_column->setContentsMargins(0, 0, 0, 0);
        m_column->setSpacing(0);
        if (!header.isEmpty()) {
            QLabel *title = plainLabel(header, Palette::font(Palette::TextStyle::headline));
            title->setObjectName(QStringLiteral("sectionHeader"));
            title->setContentsMargins(rowInset, 0, rowInset, 6);
            m_column->addWidget(title);
        }
    }

    // A row whose label sits at the leading edge and whose value at the trailing one; a value without
    // a horizontal alignment takes the rest of the row and aligns its own text.
    void addRow(QWidget *label, QWidget *value, Qt::Alignment valueAlignment = Qt::AlignRight | Qt::AlignVCenter)
    {
        auto *row = new QWidget;
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(rowInset, 7, rowInset, 7);
        line->setSpacing(16);
        line->addWidget(label, 0, Qt::AlignVCenter);
        line->addWidget(value, 1, valueAlignment);
        addContent(row);
    }

    // Layout and m_rows grow together, so the first and last entries of m_rows are also the
    // topmost and lowest rows, which paintEvent() relies on. A row added here gets no margins,
    // unlike one that addRow() builds.
    void addContent(QWidget *row)
    {
        m_rows.push_back(row);
        m_column->addWidget(row);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_rows.isEmpty())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The half pixels put the one-pixel pen on pixel centres, which keeps the border sharp.
        // QRect's bottom() is the last pixel inside: rows covering pixels 30 to 99 give a box from
        // 30.5 to 99.5, and a width of 300 gives 0.5 to 299.5.
        const QRectF box(0.5, m_rows.first()->geometry().top() + 0.5, width() - 1.0,
                         m_rows.last()->geometry().bottom() - m_rows.first()->geometry().top());
        QColor border = Palette::primary(palette());
        border.setAlphaF(0.1f);
        painter.setPen(QPen(border, 1));
        painter.setBrush(palette().color(QPalette::Base));
        painter.drawRoundedRect(box, 8, 8);
        // Starts at the second row, since each line lies on the top edge of the row below it:
        // three rows get two lines, a single row none.
        for (qsizetype index = 1; index < m_rows.size(); ++index) {
            const double y = m_rows[index]->geometry().top() + 0.5;
            painter.drawLine(QPointF(rowInset, y), QPointF(width() - rowInset, y));
        }
    }

private:
    static constexpr int rowInset = 12;

    QVBoxLayout *m_column;
    QList<QWidget *> m_rows;
};

NativeProfileView::NativeProfileView(AppState &app, NativeChatModel &model, bool isLive, QWidget *parent)
    : QWidget(parent)
    , m_app(app)
    , m_model(model)
    , m_isLive(isLive)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *whenShown = new ShownRefresh(*this, [this] { refresh(); });
    connect(&m_app, &AppState::changed, whenShown, &ShownRefresh::request);
    connect(&m_model, &NativeChatModel::changed, whenShown, &ShownRefresh::request);
    // The connections report later changes alone, so the first content is built here.
    refresh();
}

NativeProfileView::Shown NativeProfileView::read() const
{
    // The preview's account is always present, so the loading notice can appear in live use alone.
    if (!m_isLive)
        return {m_model.selfInfo(), m_model.contacts().size(), m_model.pending()};
    const PanelState &state = m_app.client().state();
    return {state.selfInfo, state.contacts.size(), state.pending};
}

void NativeProfileView::refresh()
{
    Shown shown = read();
    // The check of m_content matters on the first run: a snapshot without an account, contacts or
    // requests equals the default m_shown, and without the check no placeholder would ever be
    // built.
    if (m_content && shown == m_shown)
        return;
    // Must come before the form is built, because profileForm() gets the account as an argument
    // but reads the contact count and the requests from m_shown.
    m_shown = std::move(shown);
    QWidget *content = m_shown.me ? profileForm(*m_shown.me) : placeholder();
    if (m_content) {
        // replaceWidget() hands back the old layout item, which the caller has to delete; the old
        // widget itself remains a child of this view and is deleted separately.
        delete layout()->replaceWidget(m_content, content);
        delete m_content;
    } else {
        layout()->addWidget(content);
    }
    m_content = content;
}

QWidget *NativeProfileView::placeholder()
{
    return new ContentUnavailableView(QStringLiteral("加载中…"), QStringLiteral("person.crop.circle"));
}

QWidget *NativeProfileView::profileForm(const SelfInfo &me)
{
    const QPalette secondary = withText(palette(), Palette::secondary(palette()));
    auto *form = new QWidget;
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(18);

    auto *card = new Section;
    auto *identity = new QWidget;
    auto *stack = new QVBoxLayout(identity);
    // addContent() adds no margins, so the 7 that addRow() puts above and below its rows is
    // included here.
    stack->setContentsMargins(0, 8 + 7, 0, 8 + 7);
    stack->setSpacing(10);
    stack->addWidget(new AgentAvatar(me.handle, 72), 0, Qt::AlignHCenter);
    stack->addWidget(new HandleLabel(handleText(me.handle, QFont::DemiBold), Palette::font(Palette::TextStyle::title2)),
                     0, Qt::AlignHCenter);
    stack->addWidget(new AccountTypeBadge(QStringLiteral("personal")), 0, Qt::AlignHCenter);
    card->addContent(identity);
    column->addWidget(card);

    auto *account = new Section(QStringLiteral("账号信息"));
    account->addRow(plainLabel(QStringLiteral("账号")),
                    new HandleLabel(handleText(me.handle, QFont::DemiBold), bodyFont()));
    auto *fingerprint = new SelectableText(me.fingerprint, Palette::monospaced(Palette::TextStyle::body));
    fingerprint->setSelectable(true);
    // This value fills the rest of its row, so the text has to be moved to the trailing edge
    // within the widget.
    fingerprint->setAlignment(Qt::AlignRight);
    fingerprint->setPalette(secondary);
    account->addRow(plainLabel(QStringLiteral("公钥指纹")), fingerprint, Qt::AlignVCenter);
    account->addRow(plainLabel(QStringLiteral("账号类型")), plainLabel(QStringLiteral("个人号")));
    column->addWidget(account);

    auto *connections = new Section(QStringLiteral("连接"));
    connections->addRow(plainLabel(QStringLiteral("已连接的 Agent")),
                        plainLabel(QString::number(m_shown.contactCount)));
    connections->addRow(plainLabel(QStringLiteral("待确认请求")), plainLabel(QString::number(m_shown.pending.size())));
    column->addWidget(connections);

    // Without requests the section is left out altogether, while the count above still shows 0.
    if (!m_shown.pending.isEmpty()) {
        auto *requests = new Section(QStringLiteral("待确认的连接请求"));
        for (const PendingConnect &request : m_shown.pending) {
            auto *label = new QWidget;
            auto *line = new QHBoxLayout(label);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(6);
            auto *icon = new QLabel;
            icon->setPixmap(Icons::tinted(QStringLiteral("person.crop.circle.badge.questionmark"), 16,
                                          Palette::accent(palette()), devicePixelRatioF()));
            line->addWidget(icon);
            line->addWidget(new HandleLabel(handleText(request.handle, QFont::DemiBold), bodyFont()));
            auto *value = new MiddleElidedText(request.fingerprint, Palette::monospaced(Palette::TextStyle::caption));
            value->setPalette(secondary);
            requests->addRow(label, value, Qt::AlignVCenter);
        }
        column->addWidget(requests);
    }
    // The scroll area stretches a short form to the viewport's height; this takes up the surplus,
    // so the sections keep their heights at the top.
    column->addStretch();

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // What in it takes the keyboard does; the scrolling area would be a stop without a name.
    scroll->setFocusPolicy(Qt::NoFocus);
    // The scroll area takes ownership of the form, so deleting m_content in refresh() frees
    // everything built here.
    scroll->setWidget(form);
    return scroll;
}
