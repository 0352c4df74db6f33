#pragma once

#include <QString>
#include <QWidget>

// A column's empty state: a large symbol, a title and an optional description, centred in the space it
// is given. Shows only; nothing reacts to clicks.
class ContentUnavailableView final : public QWidget {
    Q_OBJECT

public:
    ContentUnavailableView(const QString &title, const QString &symbol, const QString &description = {},
                           QWidget *parent = nullptr);

    const QString &title() const { return m_title; }
    const QString &symbol() const { return m_symbol; }
    const QString &description() const { return m_description; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_title;
    QString m_symbol;
    QString m_description;
};
