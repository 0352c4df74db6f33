#pragma once

#include <QAbstractButton>
#include <QBasicTimer>
#include <QLineEdit>
#include <QWidget>

// The green send button of the reply row.
class NotchSendButton final : public QAbstractButton {
    Q_OBJECT
public:
    explicit NotchSendButton(QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The reply row's field: its caret, like its selection, in DS.green. A line edit draws its caret in the
// text colour, so the field has none of Qt's and draws its own, blinking at the desktop's rate.
class NotchReplyField final : public QLineEdit {
    Q_OBJECT
public:
    explicit NotchReplyField(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    // Shows the caret at once and starts its blink again, as after every move or edit.
    void wakeCaret();

    QBasicTimer m_blink;
    bool m_caretShown = false;
};

// The card's reply row: a one-line field and the send button. Return and the button submit, Escape cancels.
class NotchReplyRow final : public QWidget {
    Q_OBJECT
public:
    explicit NotchReplyRow(QWidget *parent = nullptr);

    QLineEdit *field() const { return m_field; }
    NotchSendButton *sendButton() const { return m_send; }
    void setTitle(const QString &title);
    void setText(const QString &text);

Q_SIGNALS:
    void edited(const QString &text);
    void submitted();
    void cancelled();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    NotchReplyField *m_field;
    NotchSendButton *m_send;
};
