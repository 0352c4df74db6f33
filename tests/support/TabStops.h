#pragma once

#include <QList>
#include <QString>

class QWidget;

// A keyboard user's way through a window: where Tab takes the focus, and what each stop is called.
namespace TabStops {

// The widgets that take the focus, one Tab after the other, from the one that has it now until the
// focus comes to one of them again; the first is the one that had the focus.
QList<QWidget *> walk();
// The name assistive technology gives the widget.
QString accessibleName(QWidget *widget);
// "class 'name'" per stop, for a failure's message.
QString describe(const QList<QWidget *> &stops);

} // namespace TabStops
