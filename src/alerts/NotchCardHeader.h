#pragma once

#include <QDateTime>
#include <QWidget>

// The card's header: the sender's avatar tile (28, without pulse), the coloured title, the message's
// age and the unread badge.
class NotchCardHeader final : public QWidget {
    Q_OBJECT
public:
    explicit NotchCardHeader(QWidget *parent = nullptr);

    void setMessage(const QString &sender, const QString &title, const QDateTime &at);
    void setUnread(int unread);
    // The age as shown now, relative to the current time.
    QString ageText() const;
    const QString &title() const { return m_title; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_sender;
    QString m_title;
    QDateTime m_at;
    int m_unread = 0;
};
