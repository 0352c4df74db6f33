#pragma once

#include <QProxyStyle>

// The tray menu's rows of recent messages: their text as the menu item carries it, and their drawing as
// two lines, the title in the menu font and the body below it, smaller and dimmer (read rows dimmer still).
class TrayMenuStyle final : public QProxyStyle {
public:
    // The action property that marks a row of a read message.
    static constexpr const char *readProperty = "quillmoteRead";

    // The item text of a row: one label, title line + "\n" + body line, with no mnemonic. It is written for
    // the dbusmenu export, which turns the first "&" into its mnemonic mark "_" and passes the rest
    // unchanged: every "_" of the text is doubled, and where the text has an "&", a leading "&" before an
    // invisible word joiner takes that turn, so that a tray host shows "&" and "_" as written and
    // underlines nothing. This style draws the same text in the local menu.
    static QString rowText(const QString &title, const QString &body);
    // What a row shows, from its item text.
    static QString shownText(const QString &rowText);

    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &contentsSize,
                           const QWidget *widget) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override;
};
