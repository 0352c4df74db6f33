/*
 * Answers assistive technology's questions about a SelectableText by asking the widget at the time
 * of the call; no text or selection is stored here, so nothing has to be kept in step. install()
 * registers the factory through which Qt obtains this adapter for a widget. Offsets count
 * characters of the shown text, which a line limit may have cut, and changes to the selection go
 * through the widget's select().
 */
#include "ui/SelectableTextAccessible.h"

#include "ui/SelectableText.h"

#include <algorithm>

namespace {

QAccessibleInterface *selectableTextFactory(const QString &className, QObject *object)
{
    // The factory is asked for each class of the object's hierarchy in turn, so subclasses come here too.
    if (className == QLatin1String(SelectableText::staticMetaObject.className()))
        if (auto *text = qobject_cast<SelectableText *>(object))
            return new SelectableTextAccessible(text);
    // Null tells Qt that this factory does not handle the class.
    return nullptr;
}

} // namespace

SelectableTextAccessible::SelectableTextAccessible(SelectableText *text)
    : QAccessibleWidget(text, QAccessible::StaticText)
{
}

void SelectableTextAccessible::install()
{
    // The static local runs its initialiser on the first call only, so later calls register
    // nothing; the comma expression merely gives it a value to hold.
    static const bool installed = (QAccessible::installFactory(selectableTextFactory), true);
    Q_UNUSED(installed);
}

SelectableText *SelectableTextAccessible::view() const
{
    return static_cast<SelectableText *>(widget());
}

void *SelectableTextAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The text interface is the second base class, so the pointer must be converted to that base
    // before it becomes a void pointer; a plain "this" would point at the wrong part of the
    // object.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QString SelectableTextAccessible::text(QAccessible::Text type) const
{
    switch (type) {
    case QAccessible::Name: {
        const QString name = widget()->accessibleName();
        return name.isEmpty() ? view()->shownText() : name;
    }
    case QAccessible::Value:
        return view()->shownText();
    default:
        return QAccessibleWidget::text(type);
    }
}

QAccessible::State SelectableTextAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.selectableText = view()->isSelectable();
    state.multiLine = true;
    state.readOnly = true;
    return state;
}

void SelectableTextAccessible::selection(int selectionIndex, int *startOffset, int *endOffset) const
{
    // There is one selection at most, with index 0. Equal ends mean a bare cursor, which is
    // reported as 0 and 0, as is any other index.
    const bool any = selectionIndex == 0 && view()->selectionStart() != view()->selectionEnd();
    *startOffset = any ? view()->selectionStart() : 0;
    *endOffset = any ? view()->selectionEnd() : 0;
}

int SelectableTextAccessible::selectionCount() const
{
    return view()->selectionStart() != view()->selectionEnd() ? 1 : 0;
}

void SelectableTextAccessible::addSelection(int startOffset, int endOffset)
{
    setSelection(0, startOffset, endOffset);
}

void SelectableTextAccessible::removeSelection(int selectionIndex)
{
    // Passing the cursor as both ends empties the selection without sending the cursor elsewhere.
    if (selectionIndex == 0)
        view()->select(view()->cursorPosition(), view()->cursorPosition());
}

void SelectableTextAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    // A text that is not selectable ignores the request, so assistive technology cannot select
    // what the user could not.
    if (selectionIndex == 0 && view()->isSelectable())
        view()->select(startOffset, endOffset);
}

int SelectableTextAccessible::cursorPosition() const
{
    return view()->cursorPosition();
}

void SelectableTextAccessible::setCursorPosition(int position)
{
    if (view()->isSelectable())
        view()->select(position, position);
}

QString SelectableTextAccessible::text(int startOffset, int endOffset) const
{
    const QString &shown = view()->shownText();
    // Out-of-range offsets are pulled in, and the end never falls before the start: of "hello", 3
    // to 99 gives "lo" and 4 to 2 gives an empty string.
    const int start = std::clamp(startOffset, 0, static_cast<int>(shown.size()));
    const int end = std::clamp(endOffset, start, static_cast<int>(shown.size()));
    return shown.mid(start, end - start);
}

int SelectableTextAccessible::characterCount() const
{
    return static_cast<int>(view()->shownText().size());
}

QRect SelectableTextAccessible::characterRect(int offset) const
{
    // The widget answers in its own coordinates while the interface wants screen ones. A null
    // rectangle stays null instead of turning into a real place on the screen.
    const QRect local = view()->characterRect(offset);
    return local.isNull() ? QRect() : QRect(view()->mapToGlobal(local.topLeft()), local.size());
}

int SelectableTextAccessible::offsetAtPoint(const QPoint &point) const
{
    // positionAt() finds the nearest position even for a far point, so points outside the widget
    // are sorted out first and give -1.
    const QPoint local = view()->mapFromGlobal(point);
    return view()->rect().contains(local) ? view()->positionAt(local) : -1;
}

void SelectableTextAccessible::scrollToSubstring(int, int)
{
    // The text is shown whole, or as far as its line limit lets it; there is nothing to scroll.
}

QString SelectableTextAccessible::attributes(int offset, int *startOffset, int *endOffset) const
{
    // One run of plain text without attributes of its own.
    Q_UNUSED(offset);
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
}
