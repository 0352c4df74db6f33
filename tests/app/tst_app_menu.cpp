#include "app/AppMenu.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>

class AppMenuTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void titlesAndShortcuts();
    void commandsReachEveryWindow();
    void editCommandsGoToTheFocusedField();
};

void AppMenuTest::titlesAndShortcuts()
{
    AppMenu menu({});
    QStringList seen;
    for (const QAction *action : menu.actions())
        seen << action->text() + u' ' + action->shortcut().toString(QKeySequence::PortableText);
    QCOMPARE(seen, (QStringList{u"打开 Quillmote Ctrl+0"_qs, u"偏好设置… Ctrl+,"_qs, u"退出 Quillmote Ctrl+Q"_qs,
                                u"剪切 Ctrl+X"_qs, u"拷贝 Ctrl+C"_qs, u"粘贴 Ctrl+V"_qs, u"全选 Ctrl+A"_qs}));
    QCOMPARE(menu.editMenu()->title(), u"编辑"_qs);
}

void AppMenuTest::commandsReachEveryWindow()
{
    int opened = 0;
    int preferences = 0;
    AppMenu menu({[&] { ++opened; }, [&] { ++preferences; }, {}});
    QWidget later; // created after the menu
    later.show();
    QVERIFY(QTest::qWaitForWindowExposed(&later));
    QTest::keyClick(&later, Qt::Key_0, Qt::ControlModifier);
    QTest::keyClick(&later, Qt::Key_Comma, Qt::ControlModifier);
    QCOMPARE(opened, 1);
    QCOMPARE(preferences, 1);
}

void AppMenuTest::editCommandsGoToTheFocusedField()
{
    AppMenu menu({});
    QWidget window;
    auto *field = new QLineEdit(u"hello"_qs, &window);
    (new QVBoxLayout(&window))->addWidget(field);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    field->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), field);
    const auto trigger = [&](const QString &title) {
        for (QAction *action : menu.actions()) {
            if (action->text() == title)
                action->trigger();
        }
    };
    trigger(u"全选"_qs);
    QCOMPARE(field->selectedText(), u"hello"_qs);
    trigger(u"剪切"_qs);
    QCOMPARE(field->text(), QString());
    trigger(u"粘贴"_qs);
    QCOMPARE(field->text(), u"hello"_qs);
}

QTEST_MAIN(AppMenuTest)
#include "tst_app_menu.moc"
