// The host's confirmation dialog: its title, plain text, buttons, and the keys that answer it.
#include "intents/ConfirmationDialog.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

namespace {

// Finds the box by scanning the application's top-level widgets, because the tests get a pending
// task from confirm and no pointer to the window. It returns the first visible one, so a test must
// have at most one dialog open.
QMessageBox *shownDialog()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        // Visibility decides, not existence: a closed box that is not yet destroyed is still a
        // top-level widget, and it must count as gone for cleanup and for the last check in
        // answers.
        if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
            return box;
    }
    return nullptr;
}

// Sorted so that comparisons don't depend on the order in which the box lists its buttons; the
// expected list has to be sorted the same way.
QStringList buttonTexts(const QMessageBox *box)
{
    QStringList texts;
    for (const QAbstractButton *button : box->buttons())
        texts.append(button->text());
    texts.sort();
    return texts;
}

} // namespace

class ConfirmationDialogTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup();

    void showsTheQuestion_data();
    void showsTheQuestion();
    void answers_data();
    void answers();
};

void ConfirmationDialogTest::cleanup()
{
    // A row that failed half-way leaves its dialog open; it must not answer for the next row.
    while (QMessageBox *box = shownDialog())
        box->close();
}

void ConfirmationDialogTest::showsTheQuestion_data()
{
    QTest::addColumn<ConfirmationActionName>("kind");
    QTest::addColumn<QString>("confirming");
    QTest::newRow(".send") << ConfirmationActionName::send << QStringLiteral("发送");
    QTest::newRow(".continue") << ConfirmationActionName::continue_ << QStringLiteral("继续");
}

void ConfirmationDialogTest::showsTheQuestion()
{
    QFETCH(ConfirmationActionName, kind);
    QFETCH(QString, confirming);
    ConfirmationDialog dialog;
    // Outside text: markup must show as written.
    const QString text = QStringLiteral("确认给 @bob 发送：<b>hi</b> <a href=\"x\">link</a>");
    // The task is kept instead of awaited: waiting for the answer here would never end, since the
    // key that gives it is pressed further down.
    QCoro::Task<bool> answer = dialog.confirm(kind, text, {});

    QMessageBox *box = nullptr;
    // Retries while events are processed, so the box may appear some time after confirm returns.
    // The assignment inside the condition leaves the pointer for the checks below.
    QTRY_VERIFY((box = shownDialog()) != nullptr);
    QCOMPARE(box->windowTitle(), QStringLiteral("Quillmote"));
    QCOMPARE(box->text(), text);
    QCOMPARE(box->textFormat(), Qt::PlainText);
    QStringList expectedButtons = {confirming, QStringLiteral("取消")};
    expectedButtons.sort();
    QCOMPARE(buttonTexts(box), expectedButtons);
    QCOMPARE(box->defaultButton()->text(), confirming);
    QCOMPARE(box->escapeButton()->text(), QStringLiteral("取消"));

    // Escape settles the pending task, so the wait below ends, and with a refusal.
    QTest::keyClick(box, Qt::Key_Escape);
    QVERIFY(!QCoro::waitFor(std::move(answer)));
}

void ConfirmationDialogTest::answers_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("Return") << QStringLiteral("return") << true;
    QTest::newRow("Enter") << QStringLiteral("enter") << true;
    QTest::newRow("Escape") << QStringLiteral("escape") << false;
    QTest::newRow("cancel button") << QStringLiteral("cancel") << false;
    QTest::newRow("window closed") << QStringLiteral("close") << false;
    QTest::newRow("asker gone") << QStringLiteral("asker gone") << false;
}

void ConfirmationDialogTest::answers()
{
    QFETCH(QString, how);
    QFETCH(bool, confirmed);
    ConfirmationDialog dialog;
    std::stop_source asker;
    QCoro::Task<bool> answer =
        dialog.confirm(ConfirmationActionName::send, QStringLiteral("确认？"), asker.get_token());
    QMessageBox *box = nullptr;
    QTRY_VERIFY((box = shownDialog()) != nullptr);

    // The "close" row has no branch of its own and falls through to the last one, which closes the
    // window.
    if (how == u"return")
        QTest::keyClick(box, Qt::Key_Return);
    else if (how == u"enter")
        QTest::keyClick(box, Qt::Key_Enter);
    else if (how == u"escape")
        QTest::keyClick(box, Qt::Key_Escape);
    else if (how == u"cancel")
        box->escapeButton()->click();
    else if (how == u"asker gone")
        asker.request_stop();
    else
        box->close();
    // waitFor runs an event loop until the task finishes, so an answer delivered by a later event
    // is still picked up.
    QCOMPARE(QCoro::waitFor(std::move(answer)), confirmed);
    // The dialog goes away once answered.
    QTRY_COMPARE(shownDialog(), nullptr);
}

QTEST_MAIN(ConfirmationDialogTest)
#include "tst_confirmation_dialog.moc"
