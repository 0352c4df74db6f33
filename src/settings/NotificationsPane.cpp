/*
 * Fills a scroll area with four switch rows and a footer by handing a fixed list to
 * SettingsForm::build.
 */
#include "settings/NotificationsPane.h"

#include "settings/SettingsForm.h"

using SettingsStore::Key;

NotificationsPane::NotificationsPane(QWidget *parent)
    : QScrollArea(parent)
{
    // The empty header makes the section leave out its upper caption. Rows appear in list order,
    // and the key alone decides which setting a row reads and writes.
    SettingsForm::build(
        this, QString(), QStringLiteral("Quillmote 消息如何提醒你。"),
        {
            {Key::sound, QStringLiteral("消息提示音"),
             QStringLiteral("新消息到达时播放提示音（跟随系统音量与静音）。关闭则静默到达。")},
            {Key::commNotifications, QStringLiteral("好友身份通知 + 头像"),
             QStringLiteral("把横幅升级成通讯类通知：显示发送者头像与身份。能力缺失时自动降级为普通横幅。")},
            {Key::quietWhenFocused, QStringLiteral("聚焦终端时安静"),
             QStringLiteral(
                 "当前终端聚焦时只增加未读 + 轻微刘海脉冲，不弹横幅。默认关：消息不会出现在你恰好聚焦的终端里。")},
            {Key::urgencyMapping, QStringLiteral("紧迫度自适应"),
             QStringLiteral("依据终端聚焦等信号调节通知打断级别。关闭则始终为 "
                            ".active（今天的行为），只影响紧迫度刻度，不改投递。")},
        });
}
