#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// A small window for answering a banner where the notification server has no reply field of its own.
class BannerReplyWindow final : public QDialog {
    Q_OBJECT
public:
    explicit BannerReplyWindow(const QString &bannerTitle, QWidget *parent = nullptr);

    QLineEdit *field() const { return m_field; }
    QPushButton *sendButton() const { return m_send; }

Q_SIGNALS:
    // The text exactly as typed; the window closes right after.
    void submitted(const QString &text);

private:
    QLineEdit *m_field;
    QPushButton *m_send;
};
