#pragma once

#include <QWidget>

class QVBoxLayout;

// A grouped form section: an optional header, rows on a rounded card divided by hairlines, a footer.
class SettingsSection final : public QWidget {
    Q_OBJECT
public:
    SettingsSection(const QString &header, const QString &footer, QWidget *parent = nullptr);
    void addRow(QWidget *row);

private:
    QWidget *m_card;
    QVBoxLayout *m_rows;
};
