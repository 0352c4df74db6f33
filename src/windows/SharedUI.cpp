/*
 * Draws an avatar tile, an account-type badge and a handle with a leading "@". The avatar and
 * badge paint functions receive the string, rectangle and palette as arguments and derive text and
 * colour from them; each widget's paintEvent just centres a rectangle and passes its own values.
 * HandleText is a plain value that measures and draws with the same derived font. The first avatar
 * constructed also installs the accessibility factory that hides avatars.
 */
#include "windows/SharedUI.h"

#include "common/Text.h"
#include "ui/Fonts.h"
#include "ui/StyledText.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <array>
#include <cmath>

using Palette::SystemColor;

namespace {

// Indexed by the colour pick: the order is part of every peer's colour.
constexpr std::array<SystemColor, 8> avatarPalette{SystemColor::blue,   SystemColor::green, SystemColor::orange,
                                                   SystemColor::purple, SystemColor::pink,  SystemColor::teal,
                                                   SystemColor::indigo, SystemColor::red};

// Present to assistive technologies as nothing: no name, no role, not shown.
class HiddenTile final : public QAccessibleWidget {
public:
    explicit HiddenTile(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::NoRole)
    {
    }

    QAccessible::State state() const override
    {
        // Keeps the widget's real state and only adds the invisible flag.
        QAccessible::State state = QAccessibleWidget::state();
        state.invisible = true;
        return state;
    }
    QString text(QAccessible::Text) const override { return {}; }
};

// Qt asks installed factories by class name. Returning null for other classes leaves them to their
// usual interfaces, and the widget check makes the cast valid.
QAccessibleInterface *hiddenTileFactory(const QString &className, QObject *object)
{
    if (object && object->isWidgetType() && className == QLatin1String(AgentAvatar::staticMetaObject.className()))
        return new HiddenTile(static_cast<QWidget *>(object));
    return nullptr;
}

// Rounds up, so that fractional content is not cut off: 44.5 by 16 becomes 45 by 16.
QSize ceiled(const QSizeF &size)
{
    return {static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height()))};
}

// Used for both measuring and painting the badge; the two must agree or the label would not fit
// its capsule.
QFont badgeFont()
{
    return Fonts::system(9.5, QFont::Medium);
}

constexpr double badgeHorizontalPadding = 8;
constexpr double badgeVerticalPadding = 2;

} // namespace

AgentAvatar::AgentAvatar(const QString &handle, double size, QWidget *parent)
    : QWidget(parent)
    , m_handle(handle)
    , m_size(size)
{
    // A function-local static runs its initialiser once, so the factory is installed a single time
    // however many avatars are made. The comma expression supplies the value to store.
    static const bool factoryInstalled = (QAccessible::installFactory(hiddenTileFactory), true);
    Q_UNUSED(factoryInstalled);
    setFixedSize(sizeHint());
}

// The size does not depend on the handle, so a repaint is enough.
void AgentAvatar::setHandle(const QString &handle)
{
    if (handle == m_handle)
        return;
    m_handle = handle;
    update();
}

// A 32-bit FNV-1a hash of the UTF-8 bytes, reduced to an index into avatarPalette. The same handle
// gives the same index in every run: "a" gives 4, which is pink. Changing the hash or the number
// of colours would recolour existing peers.
int AgentAvatar::paletteIndex(const QString &handle)
{
    quint32 hash = 2166136261u;
    for (const char byte : handle.toUtf8()) {
        // `char` may be signed; without the cast a byte above 127 would also flip the upper bits
        // of the hash.
        hash ^= static_cast<quint8>(byte);
        // Overflow is part of the hash: unsigned arithmetic wraps around.
        hash *= 16777619u;
    }
    return static_cast<int>(hash % avatarPalette.size());
}

Palette::SystemColor AgentAvatar::tint(const QString &handle)
{
    return avatarPalette.at(static_cast<std::size_t>(paletteIndex(handle)));
}

QString AgentAvatar::initial(const QString &handle)
{
    // Taking a whole grapheme keeps a letter and its combining marks together; "bob" gives "B".
    return Text::firstGrapheme(handle).toUpper();
}

// Corner radius and font scale with the width alone, so `rect` should be square: a width of 40
// gives a radius of 10.4 and a font size of 18.4. The painter's state is restored for the caller.
void AgentAvatar::paint(QPainter &painter, const QRectF &rect, const QString &handle, const QPalette &palette)
{
    const double size = rect.width();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath tile;
    tile.addRoundedRect(rect, 0.26 * size, 0.26 * size);
    painter.fillPath(tile, Palette::systemColor(tint(handle), palette));
    painter.setFont(Fonts::system(0.46 * size, QFont::DemiBold));
    painter.setPen(Qt::white);
    painter.drawText(rect, Qt::AlignCenter, initial(handle));
    painter.restore();
}

QSize AgentAvatar::sizeHint() const
{
    return ceiled({m_size, m_size});
}

void AgentAvatar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The widget's size is rounded up, so a tile of 21.5 sits 0.25 in from each edge of a 22 pixel
    // widget.
    const QRectF square((width() - m_size) / 2, (height() - m_size) / 2, m_size, m_size);
    paint(painter, square, m_handle, palette());
}

AccountTypeBadge::AccountTypeBadge(const QString &kind, QWidget *parent)
    : QWidget(parent)
{
    // Never stretched or squeezed by its layout.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setKind(kind);
}

// Labels can differ in width, so the layout is told to ask for the size again. The accessible name
// is needed because the label is only painted.
void AccountTypeBadge::setKind(const QString &kind)
{
    m_kind = kind;
    setAccessibleName(label(kindOf(kind)));
    updateGeometry();
    update();
}

// Ignores case, and anything unrecognised, including an empty string, counts as personal:
// "Official_Agent" is official, "other" is personal.
AccountTypeBadge::Kind AccountTypeBadge::kindOf(const QString &kind)
{
    const QString lowered = kind.toLower();
    if (lowered == u"official" || lowered == u"official_agent")
        return Kind::official;
    if (lowered == u"public" || lowered == u"public_agent")
        return Kind::publicAgent;
    return Kind::personal;
}

QString AccountTypeBadge::label(Kind kind)
{
    switch (kind) {
    case Kind::official:
        return QStringLiteral("官方号");
    case Kind::publicAgent:
        return QStringLiteral("公共号");
    case Kind::personal:
        // Leaves the switch for the return below it, which therefore also covers a value outside
        // the enumerators.
        break;
    }
    return QStringLiteral("个人号");
}

QColor AccountTypeBadge::color(Kind kind, const QPalette &palette)
{
    switch (kind) {
    case Kind::official:
        return Palette::accent(palette);
    case Kind::publicAgent:
        return Palette::systemColor(SystemColor::blue, palette);
    case Kind::personal:
        break;
    }
    return Palette::secondary(palette);
}

// Label size plus padding on both sides: a label 28.5 wide and 12 high needs 44.5 by 16.
QSizeF AccountTypeBadge::idealSize(const QString &kind)
{
    const QFontMetricsF metrics(badgeFont());
    return {metrics.horizontalAdvance(label(kindOf(kind))) + 2 * badgeHorizontalPadding,
            metrics.height() + 2 * badgeVerticalPadding};
}

void AccountTypeBadge::paint(QPainter &painter, const QRectF &rect, const QString &kind, const QPalette &palette)
{
    const Kind which = kindOf(kind);
    const QColor base = color(which, palette);
    auto faded = [&](double opacity) {
        QColor color = base;
        // Multiplies the base colour's own opacity instead of replacing it: a base at 0.5 faded by
        // 0.14 ends at 0.07.
        color.setAlphaF(static_cast<float>(base.alphaF() * opacity));
        return color;
    };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The outline is centred on the capsule's edge; inset by half its width so all of it is drawn.
    const QRectF capsule = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    // Half the height as the radius turns both ends into semicircles.
    const double radius = capsule.height() / 2;
    painter.setPen(QPen(faded(0.35), 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.setBrush(faded(0.14));
    painter.drawRoundedRect(capsule, radius, radius);
    painter.setFont(badgeFont());
    painter.setPen(base);
    painter.drawText(rect, Qt::AlignCenter, label(which));
    painter.restore();
}

QSize AccountTypeBadge::sizeHint() const
{
    return ceiled(idealSize(m_kind));
}

void AccountTypeBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Paints at the ideal size even if the widget is larger, so the capsule is never stretched.
    const QSizeF ideal = idealSize(m_kind);
    paint(painter, QRectF(QPointF((width() - ideal.width()) / 2, (height() - ideal.height()) / 2), ideal), m_kind,
          palette());
}

HandleText::HandleText(QString handle, QFont::Weight weight)
    : m_handle(std::move(handle))
    , m_weight(weight)
{
}

// Must hold the same characters as runs(), because width() measures this string while draw()
// paints the runs.
QString HandleText::plainText() const
{
    return u'@' + m_handle;
}

StyledText HandleText::runs(const QPalette &palette) const
{
    return {{QStringLiteral("@"), Palette::accent(palette)}, {m_handle, Palette::primary(palette)}};
}

// Only the weight is replaced; family and size come from `base`.
QFont HandleText::font(const QFont &base) const
{
    QFont font = base;
    font.setWeight(m_weight);
    return font;
}

double HandleText::width(const QFont &base) const
{
    return QFontMetricsF(font(base)).horizontalAdvance(plainText());
}

void HandleText::draw(QPainter &painter, const QPointF &topLeft, const QFont &base, const QPalette &palette,
                      double maxWidth) const
{
    Styled::draw(painter, topLeft, runs(palette), font(base), maxWidth);
}

HandleText handleText(const QString &handle, QFont::Weight weight)
{
    return HandleText(handle, weight);
}
