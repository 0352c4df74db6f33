/*
 * Puts an action's questions and its outcome on the screen without blocking the event loop.
 * askParameter shows a ParameterDialog, suspends until it finishes and then reads its value;
 * results and failures go to message boxes that delete themselves. The dialog's constructor
 * creates one input widget by the parameter's type and value() reads it by the same type, so the
 * two switches must stay in step.
 */
#include "intents/ShortcutDialogs.h"

#include "intents/ActionSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoroSignal>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Asked from a launcher, the window must not hide behind other windows.
void bringForward(QWidget *window)
{
    // Set before show, because changing a window flag hides a widget that is already visible.
    window->setWindowFlag(Qt::WindowStaysOnTopHint);
    window->show();
    window->raise();
    window->activateWindow();
}

void showMessage(QMessageBox::Icon icon, const QString &text)
{
    auto *const box = new QMessageBox(icon, QStringLiteral("Quillmote"), text, QMessageBox::Ok);
    // The text can hold what users or the tool wrote, so it is shown literally; by default Qt
    // would guess whether it is rich text.
    box->setTextFormat(Qt::PlainText);
    // The box has no parent and nobody keeps a pointer to it, so closing it must free it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    bringForward(box);
}

} // namespace

ParameterDialog::ParameterDialog(const QString &actionTitle, const IntentParameter &parameter,
                                 const QList<FriendEntity> &suggestions)
    : m_parameter(parameter)
    , m_suggestions(suggestions)
{
    setWindowTitle(parameter.title);
    auto *const layout = new QVBoxLayout(this);
    auto *const heading = new QLabel(actionTitle, this);
    heading->setTextFormat(Qt::PlainText);
    layout->addWidget(heading);

    // Only the widget for this type is created; the other two pointers stay null.
    switch (parameter.type) {
    case ParameterType::string:
    case ParameterType::integer:
        m_text = new QLineEdit(this);
        m_text->setAccessibleName(parameter.title);
        connect(m_text, &QLineEdit::textChanged, this, &ParameterDialog::updateAcceptance);
        layout->addWidget(m_text);
        break;
    case ParameterType::friendEntity:
        m_friend = new QComboBox(this);
        m_friend->setEditable(true);
        // Keeps typed text from becoming an item, so an item's index remains its index in
        // m_suggestions, on which value() relies.
        m_friend->setInsertPolicy(QComboBox::NoInsert);
        m_friend->setAccessibleName(parameter.title);
        for (const FriendEntity &suggestion : suggestions)
            m_friend->addItem(suggestion.title());
        layout->addWidget(m_friend);
        break;
    case ParameterType::boolean:
        m_switch = new QCheckBox(parameter.title, this);
        layout->addWidget(m_switch);
        break;
    }

    auto *const buttons = new QDialogButtonBox(this);
    m_ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    m_ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Needed once by hand, as textChanged has not fired yet: an empty integer field starts with
    // the OK button disabled. Must follow the creation of m_ok.
    updateAcceptance();
}

std::optional<ParameterValue> ParameterDialog::value() const
{
    switch (m_parameter.type) {
    case ParameterType::string:
        return m_text->text();
    case ParameterType::integer: {
        bool ok = false;
        // Fails on empty text, on other characters and beyond 64 bits: "12" gives 12, "12a" gives
        // nullopt.
        const qint64 number = m_text->text().toLongLong(&ok);
        return ok ? std::optional<ParameterValue>(number) : std::nullopt;
    }
    case ParameterType::friendEntity: {
        // A suggestion is taken by its id; anything else as a typed handle.
        const int index = m_friend->findText(m_friend->currentText(), Qt::MatchExactly);
        return index >= 0 ? m_suggestions.at(index) : FriendEntity{ActionSupport::typedHandle(m_friend->currentText())};
    }
    case ParameterType::boolean:
        return m_switch->isChecked();
    }
    return std::nullopt;
}

// Only the text field triggers this on a change; the friend and boolean cases of value() have a
// result whatever the input.
void ParameterDialog::updateAcceptance()
{
    m_ok->setEnabled(value().has_value());
}

QCoro::Task<std::optional<ParameterValue>> ShortcutDialogs::askParameter(QString actionTitle, IntentParameter parameter,
                                                                         QList<FriendEntity> suggestions)
{
    // The dialog may be destroyed while the coroutine is suspended; the QPointer then turns null
    // and counts as a cancel.
    const QPointer<ParameterDialog> dialog = new ParameterDialog(actionTitle, parameter, suggestions);
    bringForward(dialog);
    co_await qCoro(dialog.data(), &QDialog::finished);
    if (!dialog)
        co_return std::nullopt;
    const std::optional<ParameterValue> value = dialog->result() == QDialog::Accepted ? dialog->value() : std::nullopt;
    // Deferred, because the coroutine may be resumed from inside the dialog's own finished signal.
    // The value has been read by then.
    dialog->deleteLater();
    co_return value;
}

void ShortcutDialogs::showResult(QString dialog)
{
    showMessage(QMessageBox::Information, dialog);
}

void ShortcutDialogs::showFailure(QString text)
{
    showMessage(QMessageBox::Warning, text);
}
