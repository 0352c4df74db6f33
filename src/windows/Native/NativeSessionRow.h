#pragma once

#include <QString>

class QPainter;
class QPalette;
class QRectF;

// One conversation of the sidebar: the peer's tile; its handle and the newest message's time on the
// first line; that message's preview and the unread badge on the second.
struct NativeSessionRow {
    QString peer;
    QString preview;   // one line, cut at its end
    QString timeLabel; // empty without a message
    int unread = 0;    // 0 shows no badge

    // The peer alone, or with the full count of unread messages: "bob，5 条未读".
    QString accessibleLabel() const;
    // The count up to 99 and "99+" from 100 on; empty when there is nothing unread.
    static QString badgeText(int unread);

    static double height();
    // Draws the row's content into `rect`, in the palette's text colours.
    void paint(QPainter &painter, const QRectF &rect, const QPalette &palette) const;

    friend bool operator==(const NativeSessionRow &, const NativeSessionRow &) = default;

private:
    static void paintUnreadBadge(QPainter &painter, const QRectF &rect, const QString &text, const QPalette &palette);
};
