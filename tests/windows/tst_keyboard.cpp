// What a keyboard user meets in the conversation window: where Tab goes, the arrow keys in the thread
// and from the search field, and the copy of the message that has the focus.
#include "state/AppState.h"
#include "support/TabStops.h"
#include "support/TestSupport.h"
#include "ui/SelectableText.h"
#include "windows/LazyStack.h"
#include "windows/Native/NativeChatModel.h"
#include "windows/Native/NativeConversationView.h"
#include "windows/Native/NativeMessageBubble.h"
#include "windows/Native/NativeSidebarView.h"
#include "windows/Native/NativeSplitView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QListView>
#include <QTest>

namespace {

// `count` messages of `peer` on 15 June 2025, a minute apart, taking turns in and out.
QList<Message> thread(const QString &peer, int count)
{
    QList<Message> messages;
    for (int i = 0; i < count; ++i) {
        const QString id = peer + QString::number(i);
        messages << Message{
            id,
            peer,
            i % 2 ? QStringLiteral("out") : QStringLiteral("in"),
            QStringLiteral("chat"),
            std::nullopt,
            QStringLiteral("2025-06-15T08:%1:00Z").arg(i, 2, 10, QLatin1Char('0')),
            JSONValue::fromObject({{QStringLiteral("text"), JSONValue::fromString(QStringLiteral("message ") + id)}})};
    }
    return messages;
}

// The message whose text has the keyboard focus; empty when none has.
QString focusedMessage()
{
    for (const QWidget *widget = QApplication::focusWidget(); widget; widget = widget->parentWidget()) {
        if (const auto *bubble = qobject_cast<const NativeMessageBubble *>(widget))
            return bubble->message().id;
    }
    return {};
}

SelectableText *focusedText()
{
    return qobject_cast<SelectableText *>(QApplication::focusWidget());
}

void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
}

// The preview's split view on alice's thread of 40, in a window of its own that has the keyboard.
struct Window {
    NativeChatModel model{SelfInfo{QStringLiteral("me"), QStringLiteral("SHA256:me")},
                          {},
                          thread(QStringLiteral("alice"), 40) + thread(QStringLiteral("bob"), 2),
                          {}};
    NativeSplitView split{AppState::_preview(), model, false};

    Window()
    {
        model.setRoute(NativeRoute::conversation(QStringLiteral("alice")));
        split.resize(980, 640);
        split.show();
    }
    NativeConversationView &conversation() const { return *qobject_cast<NativeConversationView *>(split.detail()); }
};

} // namespace

class KeyboardTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tabFollowsTheLayout();
    void arrowsMoveFromMessageToMessage();
    void downInTheSearchFieldEntersTheResults();
};

// Search field, conversation list, the thread, the toolbar's button, each named, and round again.
void KeyboardTest::tabFollowsTheLayout()
{
    Window window;
    QVERIFY(QTest::qWaitForWindowActive(&window.split));
    window.split.sidebar()->searchField()->setFocus(Qt::TabFocusReason);
    const QList<QWidget *> stops = TabStops::walk();
    QVERIFY2(stops.size() == 4, qPrintable(TabStops::describe(stops)));
    QCOMPARE(QApplication::focusWidget(), stops.first()); // round again
    QCOMPARE(stops[0], window.split.sidebar()->searchField());
    QCOMPARE(stops[1], window.split.sidebar()->list());
    QVERIFY2(window.conversation().bubble(QStringLiteral("alice39"))->isAncestorOf(stops[2]),
             qPrintable(TabStops::describe(stops)));
    QCOMPARE(stops[3], window.split.profileButton());
    for (QWidget *stop : stops)
        QVERIFY2(!TabStops::accessibleName(stop).isEmpty(), qPrintable(TabStops::describe(stops)));

    // Back from the toolbar: the thread again, at the message that had the focus.
    window.split.profileButton()->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Backtab);
    QCOMPARE(focusedMessage(), QStringLiteral("alice39"));
    press(Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), window.split.sidebar()->list());

    // The profile in the detail column: its stops between the list and the toolbar, none a bare area.
    window.model.setRoute(NativeRoute::profile());
    QTRY_VERIFY(!qobject_cast<NativeConversationView *>(window.split.detail()) && window.split.detail()->isVisible());
    window.split.sidebar()->searchField()->setFocus(Qt::TabFocusReason);
    const QList<QWidget *> profileStops = TabStops::walk();
    QVERIFY2(profileStops.size() > 3, qPrintable(TabStops::describe(profileStops)));
    QCOMPARE(profileStops[1], window.split.sidebar()->list());
    QCOMPARE(profileStops.last(), window.split.profileButton());
    for (QWidget *stop : profileStops.mid(2, profileStops.size() - 3))
        QVERIFY2(window.split.detail()->isAncestorOf(stop) && !TabStops::accessibleName(stop).isEmpty(),
                 qPrintable(TabStops::describe(profileStops)));
}

// The focused message is all selected, so that Ctrl+C copies it; Up and Down go to the neighbours,
// scrolling the thread as far as needed, and stop at its ends.
void KeyboardTest::arrowsMoveFromMessageToMessage()
{
    Window window;
    QVERIFY(QTest::qWaitForWindowActive(&window.split));
    window.split.sidebar()->list()->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Tab);
    QCOMPARE(focusedMessage(), QStringLiteral("alice39"));
    QCOMPARE(focusedText()->selectedText(), QStringLiteral("message alice39"));
    press(Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("message alice39"));

    SelectableText *newest = focusedText();
    QWidget &shape =
        *window.conversation().bubble(QStringLiteral("alice38"))->findChild<QWidget *>(QStringLiteral("bubble"));
    const QImage unfocused = shape.grab().toImage();
    press(Qt::Key_Up);
    QCOMPARE(focusedMessage(), QStringLiteral("alice38"));
    QCOMPARE(focusedText()->selectedText(), QStringLiteral("message alice38"));
    QCOMPARE(newest->selectedText(), QString());
    // The focused message wears a ring around its bubble.
    const QImage focused = shape.grab().toImage();
    QVERIFY(focused.pixel(1, focused.height() / 2) != unfocused.pixel(1, focused.height() / 2));
    QVERIFY(window.split.grab().save(TestSupport::artifactsDir() + QStringLiteral("/conversation-keyboard.png")));

    for (int i = 0; i < 40; ++i)
        press(Qt::Key_Up);
    QCOMPARE(focusedMessage(), QStringLiteral("alice0"));
    const QWidget &viewport = *window.conversation().thread()->viewport();
    const QRect oldest(focusedText()->mapTo(&viewport, QPoint(0, 0)), focusedText()->size());
    QVERIFY2(viewport.rect().contains(oldest),
             qPrintable(QStringLiteral("%1,%2").arg(oldest.top()).arg(oldest.bottom())));
    press(Qt::Key_Down);
    QCOMPARE(focusedMessage(), QStringLiteral("alice1"));

    // Tab leaves the thread; coming back finds the message where it was.
    press(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), window.split.profileButton());
    press(Qt::Key_Backtab);
    QCOMPARE(focusedMessage(), QStringLiteral("alice1"));
}

void KeyboardTest::downInTheSearchFieldEntersTheResults()
{
    Window window;
    QVERIFY(QTest::qWaitForWindowActive(&window.split));
    QLineEdit &field = *window.split.sidebar()->searchField();
    field.setFocus(Qt::TabFocusReason);
    QTest::keyClicks(&field, QStringLiteral("bo"));
    QCOMPARE(window.split.sidebar()->rows().size(), 1);
    press(Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), window.split.sidebar()->list());
    QCOMPARE(window.model.route(), NativeRoute::conversation(QStringLiteral("bob")));
}

QTEST_MAIN(KeyboardTest)
#include "tst_keyboard.moc"
