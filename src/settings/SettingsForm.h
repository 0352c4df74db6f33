#pragma once

#include "app/SettingsStore.h"

#include <QString>

#include <functional>

#include <vector>

class QScrollArea;
class QWidget;

// The shape both switch panes share: one section of switch rows on a transparent scrolling form.
namespace SettingsForm {

struct Row {
    SettingsStore::Key key;
    QString title;
    QString description;
};

// Fills `pane` with a section of `rows`, each starting from its stored value.
void build(QScrollArea *pane, const QString &header, const QString &footer, const std::vector<Row> &rows);

// Makes what `makeContent` returns the pane's scrolled widget when the pane first shows: a pane that is
// never opened never lays its texts out, and the window that opens with one of them lays out only that one.
void setContentWhenShown(QScrollArea *pane, std::function<QWidget *()> makeContent);

} // namespace SettingsForm
