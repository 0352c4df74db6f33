#include "settings/SettingsForm.h"

#include "settings/SettingToggle.h"
#include "settings/SettingsSection.h"

#include <QEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace SettingsForm {

namespace {

// Hands the content to its pane on the pane's first Show event, then goes.
class ContentOnShow final : public QObject {
public:
    ContentOnShow(QScrollArea *pane, std::function<QWidget *()> makeContent)
        : QObject(pane)
        , m_pane(pane)
        , m_makeContent(std::move(makeContent))
    {
        pane->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_pane && event->type() == QEvent::Show) {
            m_pane->removeEventFilter(this);
            m_pane->setWidget(m_makeContent());
            deleteLater();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QScrollArea *m_pane;
    std::function<QWidget *()> m_makeContent;
};

} // namespace

void setContentWhenShown(QScrollArea *pane, std::function<QWidget *()> makeContent)
{
    new ContentOnShow(pane, std::move(makeContent));
}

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
    // The switches are made at once, each from its stored value; only their texts wait for the show.
    content->setParent(pane);
    content->hide();
    setContentWhenShown(pane, [content] { return content; });
}

} // namespace SettingsForm
