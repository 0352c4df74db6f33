/*
 * Lays out a title and a wrapped description beside a switch bound to one SettingsStore key. A
 * flip goes from the switch's toggled signal straight to the store, and a failed write sets the
 * switch back to what the store holds. Each show event reads the store again, so the switch is the
 * row's only copy of the value and may lag behind the store while the row stays visible.
 */
#include "settings/SettingToggle.h"

#include "settings/ToggleSwitch.h"
#include "ui/Palette.h"
#include "ui/WrappingLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

SettingToggle::SettingToggle(SettingsStore::Key key, const QString &title, const QString &description, bool isOn,
                             QWidget *parent)
    : QWidget(parent)
    , m_key(key)
    , m_title(new QLabel(title, this))
    , m_description(new WrappingLabel(description, this))
    , m_switch(new ToggleSwitch(this))
{
    m_title->setTextFormat(Qt::PlainText);
    m_description->setFont(Palette::applicationFont(0.85));
    QPalette secondary = m_description->palette();
    secondary.setColor(QPalette::WindowText, Palette::secondaryOnWindow(palette()));
    m_description->setPalette(secondary);
    // A Minimum vertical policy makes the size hint the lower limit, so the layout does not
    // squeeze the description below it.
    m_description->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);

    auto *labels = new QVBoxLayout;
    labels->setSpacing(2);
    labels->setContentsMargins(0, 0, 0, 0);
    labels->addWidget(m_title);
    labels->addWidget(m_description);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(12);
    row->addLayout(labels, 1);
    row->addWidget(m_switch, 0, Qt::AlignVCenter);

    // Set before the connection below, so the initial state is not written back to the store.
    m_switch->setChecked(isOn);
    // The title is a separate label, so the switch needs the texts itself for assistive technology
    // to announce them.
    m_switch->setAccessibleName(title);
    m_switch->setAccessibleDescription(description);
    connect(m_switch, &ToggleSwitch::toggled, this, [this](bool on) {
        // A value that could not be stored must not look stored.
        if (!SettingsStore::set(m_key, on)) {
            // Without the blocker, setting the switch back would emit toggled and run this handler
            // again, with another attempt to write.
            const QSignalBlocker quiet(m_switch);
            m_switch->setChecked(SettingsStore::flag(m_key, SettingsStore::defaultValue(m_key)));
        }
    });
}

QString SettingToggle::title() const
{
    return m_title->text();
}

QString SettingToggle::description() const
{
    return m_description->text();
}

bool SettingToggle::isOn() const
{
    return m_switch->isChecked();
}

// Signals are not blocked here: a toggled emitted by this call stores the value that was just
// read.
void SettingToggle::showEvent(QShowEvent *event)
{
    // A value changed elsewhere (the tray's quick switches) shows here from the next time the row appears.
    m_switch->setChecked(SettingsStore::flag(m_key, SettingsStore::defaultValue(m_key)));
    QWidget::showEvent(event);
}
