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

using namespace Qt::Literals::StringLiterals;

namespace {

template<typename Window> Window *shown()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<Window *>(widget); window && window->isVisible())
            return window;
    }
    return nullptr;
}

// "string: …", "friend: …", "bool: …", "int: …" or "cancelled".
QString describe(const std::optional<ParameterValue> &value)
{
    if (!value)
        return u"cancelled"_s;
    if (const auto *text = std::get_if<QString>(&*value))
        return u"string: "_s + *text;
    if (const auto *entity = std::get_if<FriendEntity>(&*value))
        return u"friend: "_s + entity->id;
    if (const auto *flag = std::get_if<bool>(&*value))
        return *flag ? u"bool: true"_s : u"bool: false"_s;
    return u"int: "_s + QString::number(std::get<qint64>(*value));
}

const IntentParameter friendParameter{u"friend"_s, ParameterType::friendEntity, u"好友"_s};
const QList<FriendEntity> suggestions = {{u"alice"_s}, {u"bob"_s}};

} // namespace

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
        dialogs.askParameter(u"<b>发送消息</b>"_s, friendParameter, suggestions);

    ParameterDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = shown<ParameterDialog>()) != nullptr);
    QCOMPARE(dialog->windowTitle(), u"好友"_s);
    const QLabel *heading = dialog->findChild<QLabel *>();
    QVERIFY(heading);
    QCOMPARE(heading->text(), u"<b>发送消息</b>"_s);
    QCOMPARE(heading->textFormat(), Qt::PlainText);
    const QComboBox *choice = dialog->findChild<QComboBox *>();
    QVERIFY(choice);
    QVERIFY(choice->isEditable());
    QCOMPARE(choice->count(), 2);
    QCOMPARE(choice->itemText(0), u"@alice"_s);
    QCOMPARE(choice->itemText(1), u"@bob"_s);

    QTest::keyClick(dialog, Qt::Key_Escape);
    QCOMPARE(describe(QCoro::waitFor(std::move(answer))), u"cancelled"_s);
    QTRY_VERIFY(shown<ParameterDialog>() == nullptr);
}

void ShortcutDialogsTest::answers_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("typed"); // keys typed into the field; "" types nothing
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("expected");

    const int string = int(ParameterType::string);
    const int entity = int(ParameterType::friendEntity);
    QTest::newRow("text as typed") << string << u"  hi there "_s << int(Qt::Key_Return) << u"string:   hi there "_s;
    QTest::newRow("empty text is a value") << string << QString() << int(Qt::Key_Enter) << u"string: "_s;
    QTest::newRow("first suggestion") << entity << QString() << int(Qt::Key_Return) << u"friend: alice"_s;
    QTest::newRow("suggestion typed as shown") << entity << u"@bob"_s << int(Qt::Key_Return) << u"friend: bob"_s;
    QTest::newRow("typed handle") << entity << u" @carol@ "_s << int(Qt::Key_Return) << u"friend: carol"_s;
    QTest::newRow("switch turned on") << int(ParameterType::boolean) << u" "_s << int(Qt::Key_Return)
                                      << u"bool: true"_s;
    QTest::newRow("switch left off") << int(ParameterType::boolean) << QString() << int(Qt::Key_Return)
                                     << u"bool: false"_s;
    QTest::newRow("integer") << int(ParameterType::integer) << u"-3"_s << int(Qt::Key_Return) << u"int: -3"_s;
    QTest::newRow("escape") << string << u"hi"_s << int(Qt::Key_Escape) << u"cancelled"_s;
}

void ShortcutDialogsTest::answers()
{
    QFETCH(int, type);
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(QString, expected);

    ShortcutDialogs dialogs;
    const IntentParameter parameter{u"p"_s, ParameterType(type), u"参数"_s};
    QCoro::Task<std::optional<ParameterValue>> answer = dialogs.askParameter(u"动作"_s, parameter, suggestions);
    ParameterDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = shown<ParameterDialog>()) != nullptr);

    QWidget *field = nullptr;
    if (auto *choice = dialog->findChild<QComboBox *>()) {
        field = choice->lineEdit();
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
    const IntentParameter days{u"days"_s, ParameterType::integer, u"天数"_s};
    QCoro::Task<std::optional<ParameterValue>> answer = dialogs.askParameter(u"动作"_s, days, {});
    ParameterDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = shown<ParameterDialog>()) != nullptr);
    auto *field = dialog->findChild<QLineEdit *>();
    QVERIFY(field);

    QTest::keyClicks(field, u"7d"_s);
    QTest::keyClick(field, Qt::Key_Return);
    // Return does nothing while the field holds no number.
    QVERIFY(dialog->isVisible());
    QVERIFY(!answer.isReady());
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(describe(QCoro::waitFor(std::move(answer))), u"int: 7"_s);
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
    const QString text = u"已发送给 @<i>bob</i>。"_s;
    if (failed)
        dialogs.showFailure(text);
    else
        dialogs.showResult(text);

    QMessageBox *box = nullptr;
    QTRY_VERIFY((box = shown<QMessageBox>()) != nullptr);
    QCOMPARE(box->windowTitle(), u"Quillmote"_s);
    QCOMPARE(box->text(), text);
    QCOMPARE(box->textFormat(), Qt::PlainText);
    QCOMPARE(int(box->icon()), icon);
    const QPointer<QMessageBox> watched(box);
    QTest::keyClick(box, Qt::Key_Return);
    // Closed and gone: nothing is left behind per outcome.
    QTRY_VERIFY(watched.isNull());
}

QTEST_MAIN(ShortcutDialogsTest)
#include "tst_shortcut_dialogs.moc"
