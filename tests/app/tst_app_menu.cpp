/*
 * Exercises the application menu both by triggering its actions and by sending key presses to
 * shown windows. The cases with a window build the menu first, show the window and wait until it
 * is exposed; the edit cases also wait for the focus, since their commands act on the focused
 * widget. The clipboard outlives a single case, so each check of it follows a fresh cut, or a
 * clear and a copy.
 */
#include "alerts/NotchTextBlock.h"
#include "app/AppMenu.h"
#include "ui/SelectableText.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>
#include <QVBoxLayout>

class AppMenuTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void titlesAndShortcuts();
    void commandsReachEveryWindow();
    void editCommandsGoToTheFocusedField();
    void selectableTextsTakeTheEditKeys_data();
    void selectableTextsTakeTheEditKeys();
};

namespace {

using MakeText = std::function<SelectableText *(const QString &)>;

// A title that matches no action does nothing here, so callers must check the command's effect to
// notice a renamed entry.
void triggerCommand(const AppMenu &menu, const QString &title)
{
    for (QAction *action : menu.actions()) {
        if (action->text() == title)
            action->trigger();
    }
}

} // namespace

// Needed for MakeText to serve as a test data column; the macro has to stand at global scope,
// outside the unnamed namespace.
Q_DECLARE_METATYPE(MakeText)

void AppMenuTest::titlesAndShortcuts()
{
    AppMenu menu({});
    QStringList seen;
    // PortableText keeps the shortcut strings the same on each platform and in each locale; the
    // comparison also fixes the order of the entries.
    for (const QAction *action : menu.actions())
        seen << action->text() + u' ' + action->shortcut().toString(QKeySequence::PortableText);
    QCOMPARE(seen, (QStringList{QStringLiteral("打开 Quillmote Ctrl+0"), QStringLiteral("偏好设置… Ctrl+,"),
                                QStringLiteral("退出 Quillmote Ctrl+Q"), QStringLiteral("剪切 Ctrl+X"),
                                QStringLiteral("拷贝 Ctrl+C"), QStringLiteral("粘贴 Ctrl+V"),
                                QStringLiteral("全选 Ctrl+A")}));
    QCOMPARE(menu.editMenu()->title(), QStringLiteral("编辑"));
}

void AppMenuTest::commandsReachEveryWindow()
{
    int opened = 0;
    int preferences = 0;
    // The third callback stays empty, as only Ctrl+0 and Ctrl+, are pressed below.
    AppMenu menu({[&] { ++opened; }, [&] { ++preferences; }, {}});
    QWidget later; // created after the menu
    later.show();
    QVERIFY(QTest::qWaitForWindowExposed(&later));
    QTest::keyClick(&later, Qt::Key_0, Qt::ControlModifier);
    QTest::keyClick(&later, Qt::Key_Comma, Qt::ControlModifier);
    // Exactly one call each: a shortcut that missed the window gives 0, one that fired twice gives
    // 2.
    QCOMPARE(opened, 1);
    QCOMPARE(preferences, 1);
}

void AppMenuTest::editCommandsGoToTheFocusedField()
{
    AppMenu menu({});
    QWidget window;
    auto *field = new QLineEdit(QStringLiteral("hello"), &window);
    (new QVBoxLayout(&window))->addWidget(field);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    field->setFocus();
    // Activation and focus may arrive only after some event processing, so this retries instead of
    // comparing once.
    QTRY_COMPARE(QApplication::focusWidget(), field);
    const auto trigger = [&](const QString &title) {
        for (QAction *action : menu.actions()) {
            if (action->text() == title)
                action->trigger();
        }
    };
    // The order matters: cut needs the selection made here, and paste needs the "hello" that cut
    // left on the clipboard.
    trigger(QStringLiteral("全选"));
    QCOMPARE(field->selectedText(), QStringLiteral("hello"));
    trigger(QStringLiteral("剪切"));
    QCOMPARE(field->text(), QString());
    trigger(QStringLiteral("粘贴"));
    QCOMPARE(field->text(), QStringLiteral("hello"));
}

void AppMenuTest::selectableTextsTakeTheEditKeys_data()
{
    QTest::addColumn<MakeText>("make");
    // The explicit MakeText is required, because a bare lambda has its own type and would not
    // match the column's.
    QTest::newRow("conversation window text")
        << MakeText([](const QString &text) { return new SelectableText(text, QFont()); });
    QTest::newRow("capsule card text") << MakeText([](const QString &text) {
        auto *block = new NotchTextBlock(QFont(), Qt::white, 2.5, 8);
        block->setText(text);
        return block;
    });
}

// In a window that carries the menu's shortcuts, Ctrl+A and Ctrl+C pressed on the focused text select
// and copy it; the menu's own commands do the same.
void AppMenuTest::selectableTextsTakeTheEditKeys()
{
    QFETCH(MakeText, make);
    // Qt only logs a warning when a method invoked by name does not exist; this turns that warning
    // into a failure.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("No such method")));
    AppMenu menu({});
    QWidget window;
    // The line break and the non-Latin second line must come through selection and copying
    // unchanged.
    const QString shown = QStringLiteral("quillmote web --port 4599\n第二行");
    SelectableText *text = make(shown);
    text->setSelectable(true);
    auto *other = new QLineEdit(QStringLiteral("elsewhere"));
    auto *column = new QVBoxLayout(&window);
    // The layout hands both parentless widgets to the window, which deletes them with itself.
    column->addWidget(text);
    column->addWidget(other);
    window.resize(400, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Confirms that the window carries the menu's actions, so the key presses below meet its
    // shortcuts as well as the text's own key handling.
    QVERIFY(window.actions().size() >= menu.actions().size());
    window.activateWindow();
    text->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), text);

    // The previous row copies the same text, so without clearing, a copy that did nothing could
    // still pass.
    QApplication::clipboard()->clear();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(text->selectedText(), shown);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), shown);
    QCOMPARE(other->text(), QStringLiteral("elsewhere"));

    // Nine characters from 0 are "quillmote"; a partial selection shows that the command copies
    // the selection and not the whole text.
    text->select(0, 9);
    QApplication::clipboard()->clear();
    triggerCommand(menu, QStringLiteral("拷贝"));
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("quillmote"));
    // Drops the selection first, so that the full one checked below can only come from the
    // command.
    text->select(0, 0);
    triggerCommand(menu, QStringLiteral("全选"));
    QCOMPARE(text->selectedText(), shown);
}

QTEST_MAIN(AppMenuTest)
#include "tst_app_menu.moc"
