#include "windows/LazyStack.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A row of a known height.
class FixedRow final : public QWidget {
public:
    explicit FixedRow(int height)
        : m_height(height)
    {
    }
    QSize sizeHint() const override { return {10, m_height}; }

private:
    int m_height;
};

QList<LazyStack::Key> keys(int count, const QString &prefix = QStringLiteral("r"))
{
    QList<LazyStack::Key> result;
    for (int i = 0; i < count; ++i)
        result << LazyStack::Key{0, prefix + QString::number(i)};
    return result;
}

// Rows 40 high, except every seventh, 100 high.
int everySeventhTall(int row)
{
    return row % 7 == 0 ? 100 : 40;
}

// Rows 20 high at the top, growing towards the end to 120.
int tallerTowardsTheEnd(int row)
{
    return 20 + row / 30;
}

// Rows of the heights `heightOf` gives; `made` counts the widgets the stack asked for.
struct Fixture {
    LazyStack stack;
    int made = 0;
    QList<LazyStack::Key> rows;
    int (*heightOf)(int row);

    explicit Fixture(int count, int (*height)(int row) = everySeventhTall, bool shown = true)
        : rows(keys(count))
        , heightOf(height)
    {
        stack.setSpacing(10);
        stack.setContentMargins(QMargins(16, 12, 16, 12));
        stack.setFactory([this](int row) {
            ++made;
            auto *widget = new FixedRow(heightOf(stack.key(row).name.mid(1).toInt()));
            widget->setObjectName(stack.key(row).name);
            return widget;
        });
        stack.resize(400, 300);
        if (shown)
            stack.show();
    }
    // Where the row's widget is in the viewport now.
    int topInView(int row) const { return stack.widget(row)->y(); }
};

} // namespace

// The stack's rows exist where the user looks, are measured there and keep the view in place.
class LazyStackTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void makesOnlyTheRowsNearView();
    void scrollingMakesAndLetsGo();
    void bottomTargetIsExact_data();
    void bottomTargetIsExact();
    void rowsAboveKeepThePlace();
    void keptRowsKeepTheirWidgets();
    void renewedRowsAreMadeAgain();
    void appendedRowsLeaveTheOthers();
    void aFocusedRowStays();
    void aRenewedRowKeepsTheFocus();
    void arrowsGoFromStopToStop();
    void widthChangesMeasureAgain();
    void offScreenNothingIsMade_data();
    void offScreenNothingIsMade();
};

void LazyStackTest::makesOnlyTheRowsNearView()
{
    Fixture f(10000);
    QVERIFY(QTest::qWaitForWindowExposed(&f.stack));
    f.stack.setRows(f.rows);
    QCOMPARE(f.stack.rowCount(), 10000);
    QVERIFY2(f.made < 60, qPrintable(QString::number(f.made)));
    QCOMPARE(f.stack.realizedRows().first(), 0);
    QCOMPARE(f.topInView(0), 12);
    QCOMPARE(f.topInView(1), 12 + 100 + 10);
    QCOMPARE(f.stack.widget(1)->height(), 40);
    QVERIFY(!f.stack.widget(9999));
    // The scroll range counts the rows not made with what the made ones measured.
    QVERIFY(f.stack.verticalScrollBar()->maximum() > 9000 * 50);
}

void LazyStackTest::scrollingMakesAndLetsGo()
{
    Fixture f(2000);
    QVERIFY(QTest::qWaitForWindowExposed(&f.stack));
    f.stack.setRows(f.rows);
    QScrollBar *bar = f.stack.verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    const QList<int> middle = f.stack.realizedRows();
    QVERIFY(!middle.contains(0));
    QVERIFY(middle.size() < 200);
    // What is in view is laid out edge to edge with the spacing between rows.
    for (int i = 1; i < middle.size(); ++i) {
        const QWidget *above = f.stack.widget(middle[i - 1]);
        QCOMPARE(f.stack.widget(middle[i])->y(), above->y() + above->height() + 10);
    }
    bar->setValue(0);
    QVERIFY(f.stack.widget(0));
    QVERIFY(!f.stack.widget(middle.last()));
}

void LazyStackTest::bottomTargetIsExact_data()
{
    QTest::addColumn<int (*)(int)>("height");
    QTest::newRow("alike throughout") << &everySeventhTall;
    // What the rows at the top measured counts the others far too short: the scroll range grows on the way.
    QTest::newRow("taller towards the end") << &tallerTowardsTheEnd;
}

void LazyStackTest::bottomTargetIsExact()
{
    using Height = int (*)(int);
    QFETCH(Height, height);
    Fixture f(3000, height);
    QVERIFY(QTest::qWaitForWindowExposed(&f.stack));
    f.stack.setRows(f.rows);
    f.stack.verticalScrollBar()->setValue(f.stack.scrollTargetForBottomOf(2999));
    const QWidget *last = f.stack.widget(2999);
    QVERIFY(last);
    QCOMPARE(last->y() + last->height(), f.stack.viewport()->height());
    QCOMPARE(f.stack.verticalScrollBar()->value(), f.stack.verticalScrollBar()->maximum() - 12);
}

void LazyStackTest::rowsAboveKeepThePlace()
{
    Fixture f(500);
    QVERIFY(QTest::qWaitForWindowExposed(&f.stack));
    f.stack.setRows(f.rows);
    f.stack.verticalScrollBar()->setValue(f.stack.scrollTargetForBottomOf(499));
    const QWidget *last = f.stack.widget(499);
    const int before = last->y();
    // Older rows arrive above: the one in view stays where it is.
    f.stack.setRows(keys(300, QStringLiteral("o")) + f.rows);
    QCOMPARE(f.stack.widget(799), last);
    QCOMPARE(last->y(), before);
}

void LazyStackTest::keptRowsKeepTheirWidgets()
{
    Fixture f(50);
    QVERIFY(QTest::qWaitForWindowExposed(&f.stack));
    f.stack.setRows(f.rows);
    const QWidget *first = f.stack.widget(0);
    const int made = f.made;
    f.stack.setRows(f.rows);
    QCOMPARE(f.made, made);
    QCOMPARE(f.stack.widget(0), first);
    // An appended row costs one widget at most, and none while it is out of view.
    f.stack.setRows(f.rows + QList<LazyStack::Key>{{0, QStringLiteral("r50")}});
    QVERIFY(f.made <= made + 1);
}

void LazyStackTest::renewedRowsAreMadeAgain()
{
    Fixture f(20);
    QVERIFY(QTest::qWaitForWindowExposed(&f.stack));
    f.stack.setRows(f.rows);
    const QPointer<QWidget> second = f.stack.widget(1);
    f.stack.setRows(f.rows, {1});
    QVERIFY(!second);
    QVERIFY(f.stack.widget(1));
    QCOMPARE(f.stack.widget(1)->objectName(), QStringLiteral("r1"));
}

void LazyStackTest::appendedRowsLeaveTheOthers()
{
    Fixture f(50);
    QVERIFY(QTest::qWaitForWindowExposed(&f.stack));
    f.stack.setRows(f.rows);
    f.stack.verticalScrollBar()->setValue(f.stack.scrollTargetForBottomOf(49));
    const QList<int> realized = f.stack.realizedRows();
    QList<const QWidget *> widgets;
    QList<int> tops;
    for (const int row : realized) {
        widgets << f.stack.widget(row);
        tops << f.topInView(row);
    }
    const int made = f.made;
    f.stack.appendRows({{0, QStringLiteral("r50")}, {0, QStringLiteral("r51")}});
    QCOMPARE(f.stack.rowCount(), 52);
    QCOMPARE(f.stack.key(51).name, QStringLiteral("r51"));
    for (qsizetype i = 0; i < realized.size(); ++i) {
        QCOMPARE(f.stack.widget(realized[i]), widgets[i]);
        if (tops[i] >= 0) // in view: the rows far above may still move with the estimate of unmeasured ones
            QCOMPARE(f.topInView(realized[i]), tops[i]);
    }
    // The new rows are just below the view: made ahead, at their place.
    QCOMPARE(f.made, made + 2);
    QCOMPARE(f.topInView(50), f.topInView(49) + f.stack.widget(49)->height() + 10);
    f.stack.verticalScrollBar()->setValue(f.stack.scrollTargetForBottomOf(51));
    QCOMPARE(f.topInView(51) + f.stack.widget(51)->height(), f.stack.viewport()->height());
}

void LazyStackTest::aFocusedRowStays()
{
    LazyStack stack;
    stack.setFactory([](int) { return new QLineEdit; });
    stack.resize(300, 200);
    stack.show();
    QVERIFY(QTest::qWaitForWindowExposed(&stack));
    stack.activateWindow();
    stack.setRows(keys(3000));
    QWidget *first = stack.widget(0);
    first->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), first);
    stack.verticalScrollBar()->setValue(stack.verticalScrollBar()->maximum());
    QCOMPARE(stack.widget(0), first);
}

void LazyStackTest::aRenewedRowKeepsTheFocus()
{
    LazyStack stack;
    int made = 0;
    stack.setFactory([&](int) { return new QLineEdit(QString::number(++made)); });
    stack.resize(300, 200);
    stack.show();
    QVERIFY(QTest::qWaitForWindowActive(&stack));
    stack.setRows(keys(30));
    stack.widget(1)->setFocus();
    const int madeBefore = made;
    stack.setRows(keys(30), {1});
    QCOMPARE(made, madeBefore + 1);
    QCOMPARE(qobject_cast<QLineEdit *>(stack.widget(1))->text(), QString::number(made));
    QCOMPARE(QApplication::focusWidget(), stack.widget(1));
}

// Rows with a stop (a line edit) between rows without one; Tab comes in at the lowest row in view.
void LazyStackTest::arrowsGoFromStopToStop()
{
    QWidget window;
    auto *before = new QLineEdit(&window);
    auto *stack = new LazyStack(&window);
    auto *after = new QLineEdit(&window);
    stack->setFactory([](int row) -> QWidget * {
        if (row % 3 == 0)
            return new FixedRow(30);
        auto *edit = new QLineEdit(QString::number(row));
        edit->setObjectName(QString::number(row));
        return edit;
    });
    auto *column = new QVBoxLayout(&window);
    column->addWidget(before);
    column->addWidget(stack);
    column->addWidget(after);
    window.resize(300, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    stack->setRows(keys(600));
    QScrollBar *bar = stack->verticalScrollBar();
    bar->setValue(bar->maximum());
    const auto focused = [] { return QApplication::focusWidget()->objectName(); };

    before->setFocus(Qt::TabFocusReason);
    QTest::keyClick(before, Qt::Key_Tab);
    QCOMPARE(focused(), QStringLiteral("599"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QCOMPARE(focused(), QStringLiteral("598"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QCOMPARE(focused(), QStringLiteral("596")); // past a row without a stop
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(focused(), QStringLiteral("598"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), after);
    QTest::keyClick(after, Qt::Key_Tab); // round to the start, past the rows made last
    QCOMPARE(QApplication::focusWidget(), before);
    after->setFocus(Qt::TabFocusReason);
    QTest::keyClick(after, Qt::Key_Backtab);
    QCOMPARE(focused(), QStringLiteral("598"));

    // All the way up: every row on the way is made in turn, and the first stop ends in view.
    for (int i = 0; i < 400; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QCOMPARE(focused(), QStringLiteral("1"));
    QVERIFY(stack->viewport()->rect().contains(QApplication::focusWidget()->geometry()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QCOMPARE(focused(), QStringLiteral("1"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), before);
}

void LazyStackTest::widthChangesMeasureAgain()
{
    LazyStack stack;
    stack.setFactory([](int) {
        // Twice as high when narrower than 300.
        struct Wrapping final : QWidget {
            bool hasHeightForWidth() const override { return true; }
            int heightForWidth(int w) const override { return w < 300 ? 80 : 40; }
        };
        return new Wrapping;
    });
    stack.resize(500, 300);
    stack.show();
    QVERIFY(QTest::qWaitForWindowExposed(&stack));
    stack.setRows(keys(10));
    QCOMPARE(stack.widget(0)->height(), 40);
    stack.resize(250, 300);
    QVERIFY(stack.viewport()->width() < 300);
    QCOMPARE(stack.widget(0)->height(), 80);
    QCOMPARE(stack.widget(1)->y(), 80);
}

void LazyStackTest::offScreenNothingIsMade_data()
{
    QTest::addColumn<bool>("atEnd");
    QTest::newRow("from the top") << false;
    QTest::newRow("placed at the end") << true;
}

void LazyStackTest::offScreenNothingIsMade()
{
    QFETCH(bool, atEnd);
    Fixture f(10000, everySeventhTall, false);
    f.stack.setRows(f.rows);
    if (atEnd)
        f.stack.placeAtEnd();
    QCOMPARE(f.made, 0);
    QVERIFY(f.stack.realizedRows().isEmpty());

    f.stack.show();
    const QList<int> realized = f.stack.realizedRows();
    QVERIFY(!realized.isEmpty());
    QCOMPARE(f.made, realized.size());
    QCOMPARE(realized.contains(0), !atEnd);
    QCOMPARE(realized.contains(9999), atEnd);
    QVERIFY(realized.size() < 100);
}

QTEST_MAIN(LazyStackTest)
#include "tst_lazy_stack.moc"
