// The App Shortcuts' dialogs on a real display: a parameter asked by its type, answered or cancelled from
// the keyboard, and the outcome's message box.
#include "intents/ShortcutDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

namespace {

// Drives the shortcut dialogs through real windows and key events, then checks what the caller
// gets back. Each test starts a dialog, polls the application's top-level widgets until the window
// is visible, and sends keys to it. For parameter dialogs it then waits on the returned task and
// compares its value as a short string. The outcome tests have no task to wait on, so they inspect
// the message box and watch it being destroyed. Windows are found by type alone, so one left open
// would be picked up by the next test.
template<typename Window>
Window *shown()
{
    // Hidden windows are skipped because a closed dialog can still exist for a while. The cast
    // also accepts subclasses, so asking for QDialog finds a QMessageBox too.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<Window *>(widget); window && window->isVisible())
            return window;
    }
    return nullptr;
}

// "string: …", "friend: …", "bool: …", "int: …" or "cancelled".
QString describe(const std::optional<ParameterValue> &value)
{
    // The empty case comes first because the lines below dereference the optional. An empty string
    // answer gives "string: ", which keeps it distinct from "cancelled".
    if (!value)
        return QStringLiteral("cancelled");
    if (const auto *text = std::get_if<QString>(&*value))
        return QStringLiteral("string: ") + *text;
    if (const auto *entity = std::get_if<FriendEntity>(&*value))
        return QStringLiteral("friend: ") + entity->id;
    if (const auto *flag = std::get_if<bool>(&*value))
        return *flag ? QStringLiteral("bool: true") : QStringLiteral("bool: false");
    // Reached once the other three types are ruled out; std::get throws if the variant holds
    // anything but qint64.
    return QStringLiteral("int: ") + QString::number(std::get<qint64>(*value));
}

const IntentParameter friendParameter{QStringLiteral("friend"), ParameterType::friendEntity, QStringLiteral("好友")};
// Order matters: the "first suggestion" row expects alice without typing anything.
const QList<FriendEntity> suggestions = {{QStringLiteral("alice")}, {QStringLiteral("bob")}};

} // namespace

// Qt Test runs the private slots as tests, feeds each one the rows of its _data namesake, and
// calls cleanup() after every row.
class ShortcutDialogsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup();

    void showsTheParameter();
    void answers_data();
    void answers();
    void integerMustBeANumber();
    void outcome_data();
    void outcome();
};

// The loop ends because a closed window is no longer visible, so shown() moves on to the next one
// and finally returns null.
void ShortcutDialogsTest::cleanup()
{
    // A row that failed half-way leaves its window open; it must not answer for the next row.
    while (QWidget *window = shown<QDialog>())
        window->close();
}

void ShortcutDialogsTest::showsTheParameter()
{
    ShortcutDialogs dialogs;
    // Outside text: markup shows as written.
    QCoro::Task<std::optional<ParameterValue>> answer =
        dialogs.askParameter(QStringLiteral("<b>发送消息</b>"), friendParameter, suggestions);

    ParameterDialog *dialog = nullptr;
    // The assignment sits inside the macro so that the lookup is repeated while events are
    // processed, until the window appears or the wait times out.
    QTRY_VERIFY((dialog = shown<ParameterDialog>()) != nullptr);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("好友"));
    const QLabel *heading = dialog->findChild<QLabel *>();
    QVERIFY(heading);
    QCOMPARE(heading->text(), QStringLiteral("<b>发送消息</b>"));
    QCOMPARE(heading->textFormat(), Qt::PlainText);
    const QComboBox *choice = dialog->findChild<QComboBox *>();
    QVERIFY(choice);
    QVERIFY(choice->isEditable());
    QCOMPARE(choice->count(), 2);
    QCOMPARE(choice->itemText(0), QStringLiteral("@alice"));
    QCOMPARE(choice->itemText(1), QStringLiteral("@bob"));

    QTest::keyClick(dialog, Qt::Key_Escape);
    // waitFor() runs an event loop until the task finishes. The task is moved in because it cannot
    // be copied.
    QCOMPARE(describe(QCoro::waitFor(std::move(answer))), QStringLiteral("cancelled"));
    QTRY_VERIFY(shown<ParameterDialog>() == nullptr);
}

void ShortcutDialogsTest::answers_data()
{
    // Enum values travel as int columns, and answers() casts them back.
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("typed"); // keys typed into the field; "" types nothing
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("expected");

    const int string = int(ParameterType::string);
    const int entity = int(ParameterType::friendEntity);
    QTest::newRow("text as typed") << string << QStringLiteral("  hi there ") << int(Qt::Key_Return)
                                   << QStringLiteral("string:   hi there ");
    QTest::newRow("empty text is a value") << string << QString() << int(Qt::Key_Enter) << QStringLiteral("string: ");
    QTest::newRow("first suggestion") << entity << QString() << int(Qt::Key_Return) << QStringLiteral("friend: alice");
    QTest::newRow("suggestion typed as shown")
        << entity << QStringLiteral("@bob") << int(Qt::Key_Return) << QStringLiteral("friend: bob");
    // Surrounding spaces and the @ on both sides are dropped, and a handle outside the suggestions
    // is accepted: " @carol@ " gives carol.
    QTest::newRow("typed handle") << entity << QStringLiteral(" @carol@ ") << int(Qt::Key_Return)
                                  << QStringLiteral("friend: carol");
    // The typed space is the key press that toggles the check box.
    QTest::newRow("switch turned on") << int(ParameterType::boolean) << QStringLiteral(" ") << int(Qt::Key_Return)
                                      << QStringLiteral("bool: true");
    QTest::newRow("switch left off") << int(ParameterType::boolean) << QString() << int(Qt::Key_Return)
                                     << QStringLiteral("bool: false");
    QTest::newRow("integer") << int(ParameterType::integer) << QStringLiteral("-3") << int(Qt::Key_Return)
                             << QStringLiteral("int: -3");
    QTest::newRow("escape") << string << QStringLiteral("hi") << int(Qt::Key_Escape) << QStringLiteral("cancelled");
}

void ShortcutDialogsTest::answers()
{
    QFETCH(int, type);
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(QString, expected);

    ShortcutDialogs dialogs;
    const IntentParameter parameter{QStringLiteral("p"), ParameterType(type), QStringLiteral("参数")};
    QCoro::Task<std::optional<ParameterValue>> answer =
        dialogs.askParameter(QStringLiteral("动作"), parameter, suggestions);
    ParameterDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = shown<ParameterDialog>()) != nullptr);

    QWidget *field = nullptr;
    // The combo box is looked for first because an editable one contains a QLineEdit, which the
    // next branch would also match.
    if (auto *choice = dialog->findChild<QComboBox *>()) {
        field = choice->lineEdit();
        // Clearing keeps typed keys from mixing with the text already there. Rows that type
        // nothing leave it alone, since "first suggestion" depends on it.
        if (!typed.isEmpty())
            choice->lineEdit()->clear();
    } else if (auto *text = dialog->findChild<QLineEdit *>()) {
        field = text;
    } else {
        field = dialog->findChild<QCheckBox *>();
    }
    QVERIFY(field);
    if (!typed.isEmpty())
        QTest::keyClicks(field, typed);
    QTest::keyClick(field, Qt::Key(key));
    QCOMPARE(describe(QCoro::waitFor(std::move(answer))), expected);
}

void ShortcutDialogsTest::integerMustBeANumber()
{
    ShortcutDialogs dialogs;
    const IntentParameter days{QStringLiteral("days"), ParameterType::integer, QStringLiteral("天数")};
    QCoro::Task<std::optional<ParameterValue>> answer = dialogs.askParameter(QStringLiteral("动作"), days, {});
    ParameterDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = shown<ParameterDialog>()) != nullptr);
    auto *field = dialog->findChild<QLineEdit *>();
    QVERIFY(field);

    // The field has to take the letter: "7d" is refused, then Backspace leaves "7" and the same
    // key gives 7.
    QTest::keyClicks(field, QStringLiteral("7d"));
    QTest::keyClick(field, Qt::Key_Return);
    // Return does nothing while the field holds no number.
    QVERIFY(dialog->isVisible());
    QVERIFY(!answer.isReady());
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(describe(QCoro::waitFor(std::move(answer))), QStringLiteral("int: 7"));
}

void ShortcutDialogsTest::outcome_data()
{
    QTest::addColumn<bool>("failed");
    QTest::addColumn<int>("icon");
    QTest::newRow("result") << false << int(QMessageBox::Information);
    QTest::newRow("failure") << true << int(QMessageBox::Warning);
}

void ShortcutDialogsTest::outcome()
{
    QFETCH(bool, failed);
    QFETCH(int, icon);
    ShortcutDialogs dialogs;
    // The tags must come back unchanged from text(), and the plain text format keeps them from
    // being rendered as italics.
    const QString text = QStringLiteral("已发送给 @<i>bob</i>。");
    if (failed)
        dialogs.showFailure(text);
    else
        dialogs.showResult(text);

    QMessageBox *box = nullptr;
    QTRY_VERIFY((box = shown<QMessageBox>()) != nullptr);
    QCOMPARE(box->windowTitle(), QStringLiteral("Quillmote"));
    QCOMPARE(box->text(), text);
    QCOMPARE(box->textFormat(), Qt::PlainText);
    QCOMPARE(int(box->icon()), icon);
    // QPointer turns null when the box is destroyed, whereas the raw pointer would dangle.
    const QPointer<QMessageBox> watched(box);
    QTest::keyClick(box, Qt::Key_Return);
    // Closed and gone: nothing is left behind per outcome.
    QTRY_VERIFY(watched.isNull());
}

// Supplies main() with a QApplication. The moc include follows because the Q_OBJECT class is
// defined in this source file, not in a header.
QTEST_MAIN(ShortcutDialogsTest)
#include "tst_shortcut_dialogs.moc"
