/*
 * Turns one message into a row of widgets: a coloured bubble at one side and free room at the
 * other. The constructor drives it all. blocks() reduces the message to plain Block values,
 * partView() makes a widget of each, and a sent message may get a status footer last. Colours
 * travel by palette, set on the bubble and also handed to the builders. Direction, fixed at
 * construction, decides side, fill and text colour. Afterwards only painting and text focus are
 * live, and the bubble draws the focus ring on behalf of its texts.
 */
#include "windows/Native/NativeMessageBubble.h"

#include "state/Format.h"
#include "ui/Icons.h"
#include "ui/Palette.h"
#include "ui/SelectableText.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

// Gathers the call operators of several lambdas in one object, so that std::visit in partBlock()
// picks the handler by the part's type. An alternative that no handler accepts stops the build
// instead of vanishing from the bubble.
template<typename... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};
// Deduces the closure types from the braces, since a lambda's type has no name to write there.
template<typename... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

using Block = NativeMessageBubble::Block;

// Room kept free opposite the bubble, besides the row's spacing of 8: in a row 400 wide the bubble
// gets at most 400 - 56 - 8 = 336.
constexpr int farSideMinimum = 56;
constexpr double bubbleRadius = 16;
constexpr double surfaceRadius = 8;
constexpr double focusRingWidth = 2;

// Works on a copy, so the caller's palette keeps its colour; the new one holds for active,
// inactive and disabled widgets alike.
QPalette withForeground(QPalette palette, const QColor &color)
{
    palette.setColor(QPalette::WindowText, color);
    return palette;
}

// The colour everything in the bubble inherits unless it sets its own.
QColor foreground(const QPalette &palette)
{
    return palette.color(QPalette::WindowText);
}

// Replaces the colour's alpha rather than scaling it: a colour already half transparent also ends
// at exactly `alpha`.
QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(alpha);
    return color;
}

// The faint neutral fill behind a received message: the text colour, barely there.
QColor quaternaryFill(const QPalette &palette)
{
    return withAlpha(Palette::primary(palette), 0.08);
}

QColor windowBackground(const QPalette &palette)
{
    return palette.color(QPalette::Window);
}

// A system symbol beside a title, as a label of the platform's shows them; the icon takes the text's
// colour and sits on the first line. On the trailing side the pair keeps together at the far edge.
QWidget *iconLabel(const QString &symbol, const QString &title, const QFont &font, const QColor &color,
                   Qt::Alignment side)
{
    // Built without a parent; the layout it is added to gives it one, and with that an owner.
    auto *label = new QWidget;
    label->setPalette(withForeground(label->palette(), color));
    auto *row = new QHBoxLayout(label);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    const QFontMetricsF metrics(font);
    auto *icon = new QLabel;
    // A font 20 high gives a 16 pixel icon in a box 16 wide and 20 high. The box is one line high
    // and aligned to the top, so the icon stays centred on the first line when the title wraps.
    const double iconSide = std::round(metrics.height() * 0.8);
    icon->setPixmap(Icons::tinted(symbol, iconSide, color, label->devicePixelRatioF()));
    icon->setFixedSize(static_cast<int>(iconSide), static_cast<int>(std::ceil(metrics.height())));
    icon->setAlignment(Qt::AlignCenter);
    // Trailing, the stretch in front takes the spare width and the title none, which keeps icon
    // and title adjacent at the right. Leading, the title itself takes the spare width.
    const bool trailing = side & Qt::AlignRight;
    if (trailing)
        row->addStretch(1);
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(new SelectableText(title, font), trailing ? 0 : 1);
    return label;
}

// A text of the bubble: as wide as the bubble, so that it wraps there, and drawn on the bubble's side.
SelectableText *selectableText(const QString &text, const QFont &font, Qt::Alignment side)
{
    auto *view = new SelectableText(text, font);
    view->setSelectable(true);
    view->setBlockAlignment(side);
    return view;
}

} // namespace

// The bubble's shape: the accent colour behind a sent message, a faint fill behind a received one.
class NativeMessageBubble::Bubble final : public QWidget {
public:
    explicit Bubble(bool outgoing)
        : m_outgoing(outgoing)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), bubbleRadius, bubbleRadius);
        // The row's palette, not this widget's own: the constructor has replaced the text colour
        // there and, for a sent message, the selection colours, and the fill must not be derived
        // from those.
        const QPalette &shared = parentWidget()->palette();
        painter.fillPath(shape, m_outgoing ? Palette::accent(shared) : quaternaryFill(shared));
        // The message whose text the keyboard reached wears the focus ring, in its text's colour.
        const auto *focus = qobject_cast<const SelectableText *>(QApplication::focusWidget());
        // The focus widget is the application's, so it may sit in another bubble; without the
        // ancestor test each bubble would draw a ring when painted.
        if (focus && isAncestorOf(focus) && focus->showsKeyboardFocus()) {
            QColor ring = palette().color(QPalette::WindowText);
            ring.setAlphaF(0.75);
            painter.setPen(QPen(ring, focusRingWidth));
            QPainterPath outline;
            // A stroke is centred on its path, so the path moves in by half the width: 1 pixel for
            // a ring of 2, with radius 15 instead of 16. The whole ring then lies within the
            // widget and follows the fill's corners.
            const double inset = focusRingWidth / 2;
            outline.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), bubbleRadius - inset,
                                   bubbleRadius - inset);
            painter.drawPath(outline);
        }
    }

private:
    bool m_outgoing;
};

namespace {

// The rounded ground under code and structured data.
class Surface final : public QWidget {
public:
    explicit Surface(double opacity)
        : m_opacity(opacity)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), surfaceRadius, surfaceRadius);
        // Takes the top-level window's background, so the ground is tinted like the window around
        // the thread, whatever palette the bubble carries.
        painter.fillPath(shape, withAlpha(windowBackground(window()->palette()), m_opacity));
    }

private:
    double m_opacity;
};

} // namespace

// The direction is settled before the body runs, because partView(), codeBlock() and side() read
// it while the blocks are built.
NativeMessageBubble::NativeMessageBubble(const Message &message, QWidget *parent)
    : QWidget(parent)
    , m_message(message)
    , m_outgoing(isOutgoing(message))
{
    auto *bubble = new Bubble(m_outgoing);
    bubble->setObjectName(QStringLiteral("bubble"));
    QPalette palette =
        withForeground(this->palette(), m_outgoing ? QColor(Qt::white) : Palette::primary(this->palette()));
    if (m_outgoing) {
        // The desktop's selection colour is the bubble's own colour here.
        palette.setColor(QPalette::Highlight, withAlpha(Qt::white, 0.35));
        palette.setColor(QPalette::HighlightedText, Qt::white);
    }
    // The texts inherit this palette once they are inside the bubble. partView() gets it as an
    // argument too, since its widgets have no parent while they are being built.
    bubble->setPalette(palette);

    auto *stack = new QVBoxLayout(bubble);
    stack->setContentsMargins(12, 8, 12, 8);
    stack->setSpacing(4);
    // A block of unlimited width widens the bubble, as far as the far side's room allows.
    bool unlimited = false;
    // Collects what is read out, in the order shown. Empty strings are skipped: a code block
    // captioned "a.py" adds the caption and then the code, one without a caption adds only the
    // code.
    QStringList spoken;
    for (const Block &block : blocks(message)) {
        const bool fullWidth = block.kind == Block::Kind::code || block.kind == Block::Kind::data;
        unlimited = unlimited || fullWidth;
        stack->addWidget(partView(block, palette));
        for (const QString &text : {block.caption, block.text})
            if (!text.isEmpty())
                spoken << text;
    }
    // The footer pushes its status to the right edge with a stretch, so a bubble with a badge
    // counts as unlimited even when its text is one word.
    if (const std::optional<DeliveryStatus::Badge> badge = statusBadge(message)) {
        QWidget *footer = statusFooter(*badge);
        unlimited = true;
        stack->addWidget(footer);
        spoken << footer->accessibleName();
    }
    // A new policy starts without height-for-width; it is set because wrapped texts make the
    // bubble taller as it gets narrower.
    QSizePolicy policy(unlimited ? QSizePolicy::Expanding : QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    bubble->setSizePolicy(policy);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // The far side never gives up its minimum, however long the message.
    auto *farSide = new QSpacerItem(farSideMinimum, 0, QSizePolicy::MinimumExpanding, QSizePolicy::Minimum);
    // Exactly one of the two conditions around the bubble holds, so the spacer is added once,
    // before a sent bubble or after a received one, and the layout then owns it.
    if (m_outgoing)
        row->addItem(farSide);
    row->addWidget(bubble);
    if (!m_outgoing)
        row->addItem(farSide);

    // The row is read out as one element.
    setAccessibleName(spoken.join(u'\n'));
    // Must follow the building of blocks and footer, as it finds only texts already in the bubble,
    // at any depth. A text gives up its own ring and has the bubble repaint on a focus change;
    // without that the ring would appear or vanish late.
    for (SelectableText *text : bubble->findChildren<SelectableText *>()) {
        text->setFocusRingDrawn(false);
        connect(text, &SelectableText::keyboardFocusChanged, bubble, qOverload<>(&QWidget::update));
    }
}

Qt::Alignment NativeMessageBubble::side() const
{
    return m_outgoing ? Qt::AlignRight : Qt::AlignLeft;
}

// The comparison is exact and case-sensitive: "OUT" or an empty direction counts as received,
// which puts the bubble on the left and leaves out the status.
bool NativeMessageBubble::isOutgoing(const Message &message)
{
    return message.direction == u"out";
}

std::optional<Block> NativeMessageBubble::familyHeader(const Message &message)
{
    const std::optional<MessageTypeFamily::Family> family = MessageTypeFamily::of(message.type);
    if (!family)
        return std::nullopt;
    const auto header = [](const char *symbol, const QString &title) {
        return Block{Block::Kind::header, QString::fromLatin1(symbol), title, {}};
    };
    const JSONValue &content = message.content;
    switch (*family) {
    case MessageTypeFamily::Finding:
        return header(
            "exclamationmark.triangle",
            ContentNormalizer::firstNonEmpty(content, {u"title", u"name"}).value_or(QStringLiteral("Finding")));
    case MessageTypeFamily::Task:
        return header(
            "checklist",
            ContentNormalizer::firstNonEmpty(content, {u"name", u"task", u"title"}).value_or(QStringLiteral("Task")));
    case MessageTypeFamily::Artifact:
        // Each family asks for its own fields: content with nothing but a `title` names a finding,
        // while an artifact falls back to the fixed word.
        return header("doc", ContentNormalizer::firstNonEmpty(content, {u"name", u"filename", u"file"})
                                 .value_or(QStringLiteral("Artifact")));
    case MessageTypeFamily::Discussion:
        return header("bubble.left.and.bubble.right", QStringLiteral("讨论"));
    }
    // Reached only by a family without a case above; such a message shows its parts with no
    // header.
    return std::nullopt;
}

Block NativeMessageBubble::partBlock(const ContentPart &part)
{
    using Kind = Block::Kind;
    // Leaves the text empty, so files, images and tool parts show and speak a caption only. Of a
    // tool call that is its name, of a result whether it succeeded.
    const auto label = [](const char *symbol, const QString &title) {
        return Block{Kind::label, QString::fromLatin1(symbol), title, {}};
    };
    return std::visit(
        Overloaded{
            [](const TextPart &text) {
                return Block{Kind::text, {}, {}, text.text};
            },
            [](const CodePart &code) {
                if (!code.path && !code.lang)
                    return Block{Kind::code, {}, {}, code.code};
                // The path wins over the language: with path "src/a.py" and language "python" the
                // caption is "src/a.py". With neither, the empty symbol makes codeBlock() omit the
                // caption row.
                return Block{Kind::code, QStringLiteral("chevron.left.forwardslash.chevron.right"),
                             code.path ? *code.path : *code.lang, code.code};
            },
            [&](const FilePart &file) {
                return label("paperclip", file.name + QStringLiteral(" · ") + Format::bytes(file.bytes));
            },
            [&](const ImagePart &image) { return label("photo", image.alt.value_or(QStringLiteral("图片"))); },
            [](const DataPart &data) {
                return Block{Kind::data, QStringLiteral("curlybraces"), QStringLiteral("结构化数据"),
                             data.json.pretty()};
            },
            [&](const ToolCallPart &call) {
                return label("wrench.and.screwdriver", call.name.isEmpty() ? QStringLiteral("工具调用") : call.name);
            },
            [&](const ToolResultPart &result) {
                return result.ok ? label("checkmark.circle", QStringLiteral("工具结果 · 成功"))
                                 : label("xmark.circle", QStringLiteral("工具结果 · 失败"));
            },
            [](const UnknownPart &unknown) {
                return Block{Kind::raw, {}, unknown.kind, unknown.raw.pretty()};
            },
        },
        part);
}

// A finding with a text part and a code part gives three blocks: header, text, code. Without a
// family or any parts the list is empty, and the bubble holds at most its status.
QList<Block> NativeMessageBubble::blocks(const Message &message)
{
    QList<Block> result;
    if (std::optional<Block> header = familyHeader(message))
        result.append(*header);
    for (const ContentPart &part : ContentNormalizer::parts(message.content))
        result.append(partBlock(part));
    return result;
}

std::optional<DeliveryStatus::Badge> NativeMessageBubble::statusBadge(const Message &message)
{
    if (!isOutgoing(message))
        return std::nullopt;
    return DeliveryStatus::badge(message.status);
}

QWidget *NativeMessageBubble::partView(const Block &block, const QPalette &palette)
{
    switch (block.kind) {
    case Block::Kind::text:
        return selectableText(block.text, Palette::font(Palette::TextStyle::body), side());
    case Block::Kind::header:
        return iconLabel(block.symbol, block.caption, Palette::font(Palette::TextStyle::headline), foreground(palette),
                         side());
    case Block::Kind::label:
        return iconLabel(block.symbol, block.caption, Palette::font(Palette::TextStyle::callout), foreground(palette),
                         side());
    case Block::Kind::code:
    case Block::Kind::data:
        return codeBlock(block, palette);
    case Block::Kind::raw: {
        auto *raw = new QWidget;
        auto *stack = new QVBoxLayout(raw);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(2);
        auto *kind = new SelectableText(block.caption, Palette::font(Palette::TextStyle::caption));
        kind->setPalette(withForeground(palette, Palette::secondary(palette)));
        kind->setBlockAlignment(side());
        stack->addWidget(kind);
        stack->addWidget(selectableText(block.text, Palette::monospaced(Palette::TextStyle::body), side()));
        return raw;
    }
    }
    // For a kind outside the cases: the constructor adds the result to its layout unchecked, so
    // there must be a widget.
    return new QWidget;
}

QWidget *NativeMessageBubble::codeBlock(const Block &block, const QPalette &palette)
{
    auto *view = new QWidget;
    auto *stack = new QVBoxLayout(view);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(4);
    if (!block.symbol.isEmpty())
        stack->addWidget(iconLabel(block.symbol, block.caption, Palette::font(Palette::TextStyle::caption),
                                   m_outgoing ? withAlpha(Qt::white, 0.85) : Palette::secondary(palette),
                                   Qt::AlignLeft));
    auto *surface = new Surface(m_outgoing ? 0.18 : 0.5);
    auto *inset = new QVBoxLayout(surface);
    inset->setContentsMargins(8, 8, 8, 8);
    // Aligned left even in a sent message, unlike the other texts, because indentation is readable
    // only from a common left edge.
    inset->addWidget(selectableText(block.text, Palette::monospaced(Palette::TextStyle::body), Qt::AlignLeft));
    stack->addWidget(surface);
    return view;
}

QWidget *NativeMessageBubble::statusFooter(const DeliveryStatus::Badge &badge)
{
    // Fixed to white without looking at the direction, because statusBadge() yields a badge only
    // for sent messages, whose text is white too.
    const QColor color = withAlpha(Qt::white, 0.85);
    const QFont font = Palette::font(Palette::TextStyle::caption2);
    auto *footer = new QWidget;
    footer->setObjectName(QStringLiteral("statusLine"));
    footer->setPalette(withForeground(footer->palette(), color));
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(3);
    row->addStretch(1);
    // The symbol takes precedence over the glyph; a badge with neither shows its label alone.
    if (badge.symbol) {
        auto *icon = new QLabel;
        const double side = std::round(QFontMetricsF(font).height() * 0.8);
        icon->setPixmap(Icons::tinted(*badge.symbol, side, color, footer->devicePixelRatioF()));
        row->addWidget(icon, 0, Qt::AlignVCenter);
    } else if (badge.glyph) {
        row->addWidget(new SelectableText(*badge.glyph, font), 0, Qt::AlignVCenter);
    }
    row->addWidget(new SelectableText(badge.label, font), 0, Qt::AlignVCenter);
    // The constructor appends this name to the row's spoken text, so the status is heard last and
    // the glyph is not read out.
    footer->setAccessibleName(QStringLiteral("发送状态：") + badge.label);
    return footer;
}
