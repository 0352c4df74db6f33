/*
 * Draws normal menu items whose text holds a line break as two lines and leaves the other items to
 * the base style. rowText encodes a title and a body into one item text, and shownText undoes
 * that. sizeFromContents and drawControl both choose the case through twoLines and measure with
 * the same two fonts, so the room reserved matches what is drawn.
 */
#include "alerts/TrayMenuStyle.h"

#include "ui/Palette.h"

#include <QAction>
#include <QFontMetrics>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionMenuItem>

#include <optional>

namespace {

struct Lines {
    QString title;
    QString body;
};

std::optional<Lines> twoLines(const QStyleOption *option)
{
    const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
    if (!item || item->menuItemType != QStyleOptionMenuItem::Normal)
        return std::nullopt;
    const qsizetype lineBreak = item->text.indexOf(u'\n');
    if (lineBreak < 0)
        return std::nullopt;
    const QString shown = TrayMenuStyle::shownText(item->text);
    // The break is searched again because decoding can shift it: a leading marker takes two
    // characters away, and each doubled "_" in the title one more.
    const qsizetype shownBreak = shown.indexOf(u'\n');
    return Lines{shown.left(shownBreak), shown.mid(shownBreak + 1)};
}

QFont bodyFont(QFont font)
{
    // pointSizeF() is -1 for a font sized in pixels, which then gets 9 points; a 10 point font
    // becomes 8.5.
    font.setPointSizeF(font.pointSizeF() > 0 ? font.pointSizeF() * 0.85 : 9.0);
    return font;
}

void setTextColour(QPalette &palette, const QColor &colour)
{
    for (const QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        palette.setColor(role, colour);
}

// The local menu reads "&" as its mnemonic mark and "&&" as one "&".
QString localMenuText(const QString &shown)
{
    QString text = shown;
    return text.replace(u'&', QStringLiteral("&&"));
}

} // namespace

namespace {

// Takes the dbusmenu export's one "&" to "_" turn where the text has an "&": the mark then falls on this
// invisible character, so no visible character is underlined or reachable as a mnemonic.
const QString markTaker = QStringLiteral("&\u2060");

} // namespace

QString TrayMenuStyle::rowText(const QString &title, const QString &body)
{
    QString text = title + u'\n' + body;
    text.replace(u'_', QStringLiteral("__"));
    return text.contains(u'&') ? markTaker + text : text;
}

QString TrayMenuStyle::shownText(const QString &rowText)
{
    QString text = rowText.startsWith(markTaker) ? rowText.mid(markTaker.size()) : rowText;
    // Works because rowText leaves only even runs of "_": "a__b" was stored as "a____b" and comes
    // back as "a__b".
    return text.replace(QStringLiteral("__"), QStringLiteral("_"));
}

QSize TrayMenuStyle::sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &contentsSize,
                                      const QWidget *widget) const
{
    const std::optional<Lines> lines = type == CT_MenuItem ? twoLines(option) : std::nullopt;
    if (!lines)
        return QProxyStyle::sizeFromContents(type, option, contentsSize, widget);
    const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
    const QFontMetrics title(item->font);
    const QFontMetrics body(bodyFont(item->font));
    // The contentsSize passed in is not used for these rows; each line is measured in its own font
    // and the wider one counts. The base style then adds its margins around a single line, and the
    // body's height is added once: 24 for a title row and 14 for the body give 38.
    const int width = qMax(title.horizontalAdvance(lines->title), body.horizontalAdvance(lines->body));
    QStyleOptionMenuItem single = *item;
    single.text = localMenuText(lines->title);
    const QSize oneLine = QProxyStyle::sizeFromContents(type, &single, QSize(width, title.height()), widget);
    return QSize(oneLine.width(), oneLine.height() + body.height());
}

void TrayMenuStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                                const QWidget *widget) const
{
    const std::optional<Lines> lines = element == CE_MenuItem ? twoLines(option) : std::nullopt;
    if (!lines) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
    const auto *menu = qobject_cast<const QMenu *>(widget);
    // The style option carries no action, so the row's action is found by position. Without a menu
    // or an action there, the row is drawn as unread.
    const QAction *action = menu ? menu->actionAt(item->rect.center()) : nullptr;
    const bool read = action && action->property(readProperty).toBool();
    const bool selected = item->state & State_Selected;

    // The row's background and selection, without text.
    QStyleOptionMenuItem background = *item;
    background.text.clear();
    QProxyStyle::drawControl(element, &background, painter, widget);

    const QColor text = item->palette.color(QPalette::Text);
    const QColor base = item->palette.color(QPalette::Base);
    const QColor highlighted = item->palette.color(QPalette::HighlightedText);
    const QFontMetrics titleMetrics(item->font);
    const QFont smaller = bodyFont(item->font);
    const QFontMetrics bodyMetrics(smaller);
    // What the base style added around the text. With a row of 38 and font heights of 16 and 14 it
    // is 8: the title's box is then 24 high from the top, and the body's box starts at 16 and is
    // 22 high, so each has its text height plus 8 and the two overlap.
    const int padding = qMax(0, item->rect.height() - titleMetrics.height() - bodyMetrics.height());

    QStyleOptionMenuItem line = *item;
    // The first pass has already drawn the selection and the icon. Drawing the selection again
    // with the body would cover the title where the boxes overlap, so selection shows in these
    // passes only as the text colour.
    line.state &= ~State_Selected;
    line.icon = QIcon();
    line.text = localMenuText(lines->title);
    line.rect.setHeight(titleMetrics.height() + padding);
    setTextColour(line.palette, selected ? highlighted : read ? Palette::blend(text, base, 0.55) : text);
    QProxyStyle::drawControl(element, &line, painter, widget);

    line.text = localMenuText(lines->body);
    line.font = smaller;
    line.rect = item->rect.adjusted(0, titleMetrics.height(), 0, 0);
    // Selection overrides dimming. Otherwise a read row uses 0.55 for both lines, while an unread
    // one keeps its title unblended and uses 0.35 here.
    setTextColour(line.palette, selected ? highlighted : Palette::blend(text, base, read ? 0.55 : 0.35));
    QProxyStyle::drawControl(element, &line, painter, widget);
}
