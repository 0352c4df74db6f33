// A selectable text as a keyboard user meets it: Tab reaches it, it selects all of itself and shows a
// focus ring, and Ctrl+C copies it; a click gives it the focus without either.
#include "ui/Fonts.h"
#include "ui/SelectableText.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

class SelectableTextTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void keyboardFocusSelectsAllAndShowsARing();
};

void SelectableTextTest::keyboardFocusSelectsAllAndShowsARing()
{
    QWidget window;
    auto *field = new QLineEdit;
    auto *text = new SelectableText(QStringLiteral("构建完成：全部 128 个测试通过。"), Fonts::system(13));
    text->setSelectable(true);
    auto *column = new QVBoxLayout(&window);
    column->addWidget(field);
    column->addWidget(text);
    window.resize(360, 120);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    field->setFocus(Qt::TabFocusReason);
    const QImage unfocused = text->grab().toImage();

    QTest::keyClick(field, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), text);
    QCOMPARE(text->selectedText(), text->text());
    QTest::keyClick(text, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), text->text());
    // The ring stays while the focus does, also without a selection.
    text->select(0, 0);
    const QImage focused = text->grab().toImage();
    const int middle = focused.height() / 2;
    QVERIFY(focused.pixel(1, middle) != unfocused.pixel(1, middle));

    // Leaving it takes the ring and the selection away; a click brings the focus back without them.
    QTest::keyClick(text, Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), field);
    QCOMPARE(text->grab().toImage(), unfocused);
    QTest::mouseClick(text, Qt::LeftButton, {}, QPoint(text->width() - 2, middle));
    QCOMPARE(QApplication::focusWidget(), text);
    QCOMPARE(text->selectedText(), QString());
    QCOMPARE(text->grab().toImage(), unfocused);
}

QTEST_MAIN(SelectableTextTest)
#include "tst_selectable_text.moc"
