#pragma once

#include <QAbstractButton>
#include <QWidget>

// The red close dot of the card's title bar; its "xmark" shows only under the pointer.
class NotchCloseDot final : public QAbstractButton {
    Q_OBJECT
public:
    explicit NotchCloseDot(QWidget *parent = nullptr);
    bool closeHovering() const { return m_hovering; }
    QSize sizeHint() const override { return {8, 8}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool m_hovering = false;
};

// The card's title bar: three window dots (only the red one acts), the title and " · quillmote".
class NotchTitleBar final : public QWidget {
    Q_OBJECT
public:
    explicit NotchTitleBar(QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QString text() const;
    // The card's top corner radius, so the gradient follows the card's outline.
    void setTopRadius(double radius);
    NotchCloseDot *closeDot() const { return m_close; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    NotchCloseDot *m_close;
    QString m_title;
    double m_topRadius = 0;
};
