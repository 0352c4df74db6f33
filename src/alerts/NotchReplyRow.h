#pragma once

#include <QAbstractButton>
#include <QWidget>

class QLineEdit;

// The green send button of the reply row.
class NotchSendButton final : public QAbstractButton {
    Q_OBJECT
public:
    explicit NotchSendButton(QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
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
    QLineEdit *m_field;
    NotchSendButton *m_send;
};
