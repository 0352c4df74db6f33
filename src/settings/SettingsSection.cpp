/*
 * Stacks an optional header caption, a framed card and an optional footer caption. The constructor
 * creates the card with an empty row layout, and addRow fills it from top to bottom, putting a
 * line before each row except the first. Separator colours are written into the style sheets as
 * fixed values when the card or line is made.
 */
#include "settings/SettingsSection.h"

#include "ui/Palette.h"
#include "ui/WrappingLabel.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new WrappingLabel(text, parent);
    label->setFont(Palette::applicationFont(0.85));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Palette::secondaryOnWindow(palette));
    label->setPalette(palette);
    // Matches the 12 pixel side margins of SettingToggle, so captions start about where the row
    // titles do.
    label->setContentsMargins(12, 0, 12, 0);
    return label;
}

} // namespace

SettingsSection::SettingsSection(const QString &header, const QString &footer, QWidget *parent)
    : QWidget(parent)
    , m_card(new QFrame(this))
    , m_rows(new QVBoxLayout(m_card))
{
    // The style sheet below selects by this name; the selector keeps the border and background off
    // the widgets inside the card.
    m_card->setObjectName(QStringLiteral("settingsCard"));
    m_card->setStyleSheet(QStringLiteral("#settingsCard { background-color: palette(base); border: 1px solid %1;"
                                         " border-radius: 8px; }")
                              .arg(Palette::separator(palette()).name()));
    m_rows->setContentsMargins(0, 2, 0, 2);
    m_rows->setSpacing(0);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    // An empty text adds no label at all, so no 6 pixel gap is left in its place.
    if (!header.isEmpty())
        layout->addWidget(caption(header, this));
    layout->addWidget(m_card);
    if (!footer.isEmpty())
        layout->addWidget(caption(footer, this));
}

// The layout makes the card the row's parent, so a row may be passed without one, as
// SettingsForm::build does.
void SettingsSection::addRow(QWidget *row)
{
    // The count includes the lines: three rows make five items.
    if (m_rows->count() > 0) {
        auto *line = new QFrame(m_card);
        line->setFixedHeight(1);
        line->setStyleSheet(
            QStringLiteral("background-color: %1; margin-left: 12px;").arg(Palette::separator(palette()).name()));
        m_rows->addWidget(line);
    }
    m_rows->addWidget(row);
}
