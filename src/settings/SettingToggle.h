#pragma once

#include "app/SettingsStore.h"

#include <QWidget>

class QLabel;
class ToggleSwitch;

// One switch row of the settings window: it writes its setting the moment it flips and reloads it each
// time it comes into view.
class SettingToggle final : public QWidget {
    Q_OBJECT
public:
    SettingToggle(SettingsStore::Key key, const QString &title, const QString &description, bool isOn,
                  QWidget *parent = nullptr);

    SettingsStore::Key key() const { return m_key; }
    QString title() const;
    QString description() const;
    bool isOn() const;
    ToggleSwitch *toggle() const { return m_switch; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    SettingsStore::Key m_key;
    QLabel *m_title;
    QLabel *m_description;
    ToggleSwitch *m_switch;
};
