#include "settings/SettingsForm.h"

#include "settings/SettingToggle.h"
#include "settings/SettingsSection.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace SettingsForm {

void build(QScrollArea *pane, const QString &header, const QString &footer, const std::vector<Row> &rows)
{
    pane->setFrameShape(QFrame::NoFrame);
    pane->setWidgetResizable(true);
    pane->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The switches take the keyboard; the pane around them would be a stop without a name.
    pane->setFocusPolicy(Qt::NoFocus);
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    pane->viewport()->setAutoFillBackground(false);

    auto *section = new SettingsSection(header, footer, content);
    for (const Row &row : rows) {
        section->addRow(new SettingToggle(row.key, row.title, row.description,
                                          SettingsStore::flag(row.key, SettingsStore::defaultValue(row.key))));
    }
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(section);
    layout->addStretch(1);
    pane->setWidget(content);
}

} // namespace SettingsForm
