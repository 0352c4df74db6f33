#include "ui/Accessibility.h"

#include "ui/SelectableTextAccessible.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace {

// A top-level window: Qt reads a plain QWidget as a client area ("filler" on AT-SPI) without a name.
class WindowAccessible final : public QAccessibleWidget {
public:
    explicit WindowAccessible(QWidget *window)
        : QAccessibleWidget(window, QAccessible::Window)
    {
    }

    QString text(QAccessible::Text type) const override
    {
        if (type != QAccessible::Name)
            return QAccessibleWidget::text(type);
        const QString name = widget()->accessibleName();
        return name.isEmpty() ? widget()->windowTitle() : name;
    }
};

// Asked for every class of an object's hierarchy in turn; Qt's own classes (dialogs, menus, tool tips)
// are answered before the plain QWidget is reached.
QAccessibleInterface *windowFactory(const QString &className, QObject *object)
{
    if (className != QLatin1String("QWidget") || !object || !object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    if (!widget->isWindow() || widget->windowType() == Qt::ToolTip || widget->windowType() == Qt::Popup)
        return nullptr;
    return new WindowAccessible(widget);
}

} // namespace

void Accessibility::install()
{
    static const bool installed = (QAccessible::installFactory(windowFactory), true);
    Q_UNUSED(installed);
    SelectableTextAccessible::install();
}
