#pragma once

#include "intents/ShortcutPrompter.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

// Asks for one parameter of an action: a small dialog titled by the parameter, with a text field (a
// string or an integer), a choice of the suggestions that also takes a typed handle (a FriendEntity) or a
// switch (a boolean). Return accepts, Escape cancels; an integer must be a decimal number.
class ParameterDialog final : public QDialog {
    Q_OBJECT

public:
    ParameterDialog(const QString &actionTitle, const IntentParameter &parameter,
                    const QList<FriendEntity> &suggestions);

    // The value as the parameter's type; nullopt while the field holds no valid one.
    std::optional<ParameterValue> value() const;

private:
    void updateAcceptance();

    IntentParameter m_parameter;
    QList<FriendEntity> m_suggestions;
    QLineEdit *m_text = nullptr;
    QComboBox *m_friend = nullptr;
    QCheckBox *m_switch = nullptr;
    QPushButton *m_ok = nullptr;
};

// The App Shortcuts' dialogs on the desktop: a ParameterDialog per parameter and a message box titled
// "Quillmote" for the outcome. None of them blocks; several may be open at once.
class ShortcutDialogs final : public ShortcutPrompter {
public:
    QCoro::Task<std::optional<ParameterValue>> askParameter(QString actionTitle, IntentParameter parameter,
                                                            QList<FriendEntity> suggestions) override;
    void showResult(QString dialog) override;
    void showFailure(QString text) override;
};
