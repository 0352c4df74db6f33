#pragma once

#include "app/SettingsStore.h"

#include <QString>

#include <vector>

class QScrollArea;

// The shape both switch panes share: one section of switch rows on a transparent scrolling form.
namespace SettingsForm {

struct Row {
    SettingsStore::Key key;
    QString title;
    QString description;
};

// Fills `pane` with a section of `rows`, each starting from its stored value.
void build(QScrollArea *pane, const QString &header, const QString &footer, const std::vector<Row> &rows);

} // namespace SettingsForm
