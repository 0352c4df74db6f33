/*
 * Follows the focus through a window with simulated Tab presses and describes the stops by class
 * and accessible name.
 */
#include "support/TabStops.h"

#include <QAccessible>
#include <QApplication>
#include <QStringList>
#include <QTest>
#include <QWidget>

namespace TabStops {

QList<QWidget *> walk()
{
    QList<QWidget *> stops;
    QWidget *first = QApplication::focusWidget();
    if (!first)
        return stops;
    stops << first;
    // The bound ends the walk even if the focus never repeats.
    for (int step = 0; step < 100; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *next = QApplication::focusWidget();
        // The repeat need not be the first stop: A, B, C, B gives A, B, C.
        if (!next || stops.contains(next))
            break;
        stops << next;
    }
    return stops;
}

QString accessibleName(QWidget *widget)
{
    // A widget without an accessible interface gets an empty name.
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

QString describe(const QList<QWidget *> &stops)
{
    QStringList lines;
    for (QWidget *stop : stops)
        lines << QString::fromLatin1(stop->metaObject()->className()) + QStringLiteral(" '") + accessibleName(stop) +
                     u'\'';
    return lines.join(u'\n');
}

} // namespace TabStops
