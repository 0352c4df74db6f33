#pragma once

#include <QAbstractButton>

// A capsule button: icon and short monospace title on a rounded frame, green when primary; its colours
// follow the pointer.
class DSActionButton final : public QAbstractButton {
    Q_OBJECT
public:
    DSActionButton(const QString &title, const QString &system, const QString &a11y, bool primary,
                   QWidget *parent = nullptr);

    QString title() const { return text(); }
    // The title as drawn at the button's width: whole, or cut at its end with "…".
    QString shownTitle() const;
    // The symbol name that picks the icon (an SVG of ours drawn for that symbol).
    const QString &system() const { return m_system; }
    bool isPrimary() const { return m_primary; }
    bool hovering() const { return m_hovering; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    struct Colors {
        QColor label;
        QColor fill;
        QColor stroke;
    };
    static Colors colors(bool primary, bool hovering);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString m_system;
    bool m_primary;
    bool m_hovering = false;
};
