/*
 * Fills a scroll area with two switch rows between a header and a footer, leaving layout, loading
 * and saving to SettingsForm and the rows it creates.
 */
#include "settings/PrivacyPane.h"

#include "settings/SettingsForm.h"

using SettingsStore::Key;

PrivacyPane::PrivacyPane(QWidget *parent)
    : QScrollArea(parent)
{
    SettingsForm::build(
        this, QStringLiteral("权限与高级"),
        QStringLiteral(
            "默认关闭，按需开启。这些是统一权限 / 授权层的起点：今天是开关，未来是按好友 / 按动作的授权策略。"),
        {
            {Key::focusFilter, QStringLiteral("按好友配专注打断"),
             QStringLiteral("为不同好友单独设置是否可在专注模式下打断你。一个配置入口，待真正需要时启用。")},
            {Key::biometricGate, QStringLiteral("敏感操作需 Touch ID"),
             QStringLiteral(
                 "在敏感 / 不可逆动作（同意、未来的付款 / 下单）前要求 Touch ID。先确认、硬件门控——权限层的种子。")},
        });
}
