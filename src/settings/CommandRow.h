#pragma once

#include <QWidget>

class QPlainTextEdit;

// A labelled shell command the user can select and copy, shown in at most two lines.
class CommandRow final : public QWidget {
    Q_OBJECT
public:
    CommandRow(const QString &label, const QString &command, QWidget *parent = nullptr);

    QString label() const { return m_label; }
    QString command() const { return m_command; }
    // The text on screen: the command, cut in the middle when it needs more than two lines.
    QString shownCommand() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitCommand();

    QString m_label;
    QString m_command;
    QPlainTextEdit *m_text;
};
