/*
 * Paints the card's header row by hand and tells assistive technology what it says. setMessage()
 * and setUnread() store the data and ask for a repaint; paintEvent() then draws the avatar at the
 * left, the badge at the right and two lines of text between them, centred on the same middle
 * line. The age is not stored: paintEvent() and HeaderAccessible each call ageText(), which
 * compares the message's time with the clock.
 */
#include "alerts/NotchCardHeader.h"

#include "alerts/NotchPaint.h"
#include "alerts/NotchText.h"
#include "app/DesignSystem.h"
#include "common/RelativeAge.h"
#include "ui/Fonts.h"
#include "ui/StyledText.h"

#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {

constexpr double avatarSize = 28;
constexpr double spacing = 9;
constexpr double badgeGap = 8;

QFont titleFont()
{
    return Fonts::monospace(12.5, QFont::Bold);
}

QFont ageFont()
{
    return Fonts::monospace(10);
}

// Read out as what it shows: the title, then the age as it is now; the unread count as the description.
class HeaderAccessible final : public QAccessibleWidget {
public:
    explicit HeaderAccessible(NotchCardHeader *header)
        : QAccessibleWidget(header, QAccessible::StaticText)
    {
    }

    // Overrides the name only; other kinds of text, such as the description set by setUnread(),
    // come from the base class.
    QString text(QAccessible::Text type) const override
    {
        if (type != QAccessible::Name)
            return QAccessibleWidget::text(type);
        const auto *header = static_cast<const NotchCardHeader *>(widget());
        return header->title() + QStringLiteral("，") + header->ageText();
    }
};

QAccessibleInterface *headerFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String(NotchCardHeader::staticMetaObject.className()))
        return new HeaderAccessible(static_cast<NotchCardHeader *>(object));
    return nullptr;
}

} // namespace

NotchCardHeader::NotchCardHeader(QWidget *parent)
    : QWidget(parent)
{
    // A function-local static, so the factory is installed once for the process however many
    // headers are created.
    static const bool factoryInstalled = (QAccessible::installFactory(headerFactory), true);
    Q_UNUSED(factoryInstalled);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void NotchCardHeader::setMessage(const QString &sender, const QString &title, const QDateTime &at)
{
    m_sender = sender;
    m_title = title;
    m_at = at;
    // Qt announces the change through this call, while the name that is read out comes from
    // HeaderAccessible::text().
    setAccessibleName(title);
    update();
}

void NotchCardHeader::setUnread(int unread)
{
    m_unread = unread;
    setAccessibleDescription(unread > 0 ? NotchText::unreadBadgeAccessibleName(unread) : QString());
    update();
}

QString NotchCardHeader::ageText() const
{
    return RelativeAge::format(m_at, QDateTime::currentDateTime());
}

QSize NotchCardHeader::sizeHint() const
{
    // The 1 px between the two lines has to match the one in paintEvent(), or the text no longer
    // fits the height.
    const double text = QFontMetricsF(titleFont()).height() + 1 + QFontMetricsF(ageFont()).height();
    return {372, static_cast<int>(std::ceil(std::max(avatarSize, text)))};
}

void NotchCardHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double middle = height() / 2.0;
    NotchPaint::drawAvatar(painter, QRectF(0, middle - avatarSize / 2, avatarSize, avatarSize), m_sender);

    const QString badge = NotchText::unreadBadgeText(m_unread);
    const QSizeF badgeSize = badge.isEmpty() ? QSizeF() : NotchPaint::badgeSize(badge);
    if (!badge.isEmpty())
        NotchPaint::drawBadge(
            painter, QRectF(QPointF(width() - badgeSize.width(), middle - badgeSize.height() / 2), badgeSize), badge);

    const QFont title = titleFont();
    const QFont age = ageFont();
    const double textHeight = QFontMetricsF(title).height() + 1 + QFontMetricsF(age).height();
    const double left = avatarSize + spacing;
    // The text gets what the avatar and the badge leave: with a width of 372 and a badge of 20 it
    // is 372 - 37 - 8 - 20 = 307.
    const double available = width() - left - badgeGap - badgeSize.width();
    const double top = middle - textHeight / 2;
    Styled::draw(painter, QPointF(left, top), NotchText::handleText(m_title), title, available);
    painter.setFont(age);
    painter.setPen(DS::mut());
    const QFontMetricsF ageMetrics(age);
    // drawText() takes the baseline here, hence the added ascent.
    painter.drawText(QPointF(left, top + QFontMetricsF(title).height() + 1 + ageMetrics.ascent()),
                     ageMetrics.elidedText(ageText(), Qt::ElideRight, available));
}
