/*
 * Puts the three panes into a tab widget of fixed size, centred in the view. All panes are
 * constructed here, but AboutPane defers its content to its first show, so it costs little until
 * its tab is opened.
 */
#include "settings/SettingsView.h"

#include "platform/TraySymbolIcon.h"
#include "settings/AboutPane.h"
#include "settings/NotificationsPane.h"
#include "settings/PrivacyPane.h"

#include <QTabWidget>
#include <QVBoxLayout>

SettingsView::SettingsView(QWidget *parent)
    : QWidget(parent)
    , m_tabs(new QTabWidget(this))
{
    m_tabs->setDocumentMode(true);
    // Tab passes it on to its tab bar, but assistive technology lists it as focusable too.
    m_tabs->setAccessibleName(QStringLiteral("偏好设置"));
    m_tabs->setFixedSize(tabsSize);
    // The panes are created without a parent; addTab takes them over. The order of the calls sets
    // the tab indexes.
    m_tabs->addTab(new NotificationsPane, TraySymbolIcon::make(QStringLiteral("settings-bell-badge")),
                   QStringLiteral("通知"));
    m_tabs->addTab(new PrivacyPane, TraySymbolIcon::make(QStringLiteral("settings-lock-shield")),
                   QStringLiteral("隐私与安全"));
    m_tabs->addTab(new AboutPane, TraySymbolIcon::make(QStringLiteral("settings-info-circle")), QStringLiteral("关于"));
    m_tabs->setCurrentIndex(0);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // In the 430 pixel high window the 396 pixel tabs leave 17 pixels above and below.
    layout->addWidget(m_tabs, 0, Qt::AlignCenter);
}
