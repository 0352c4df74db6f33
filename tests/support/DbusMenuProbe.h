#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QList>
#include <QString>
#include <QTest>
#include <QVariantMap>

#include <optional>

// Reads a StatusNotifierItem and its com.canonical.dbusmenu menu from outside, as a panel does.
namespace DbusMenuProbe {

inline const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
inline const QString itemInterface = QStringLiteral("org.kde.StatusNotifierItem");
inline const QString menuInterface = QStringLiteral("com.canonical.dbusmenu");

// One entry of a dbusmenu layout: (ia{sv}av).
struct MenuNode {
    int id = 0;
    QVariantMap properties;
    QList<MenuNode> children;

    QString label() const { return properties.value(QStringLiteral("label")).toString(); }
    bool isSeparator() const
    {
        return properties.value(QStringLiteral("type")).toString() == QStringLiteral("separator");
    }
    // An entry that doesn't send the property counts as enabled.
    bool enabled() const { return properties.value(QStringLiteral("enabled"), true).toBool(); }
};

inline const QDBusArgument &operator>>(const QDBusArgument &argument, MenuNode &node)
{
    argument.beginStructure();
    argument >> node.id >> node.properties;
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        MenuNode childNode;
        // Each child arrives wrapped in a variant that still holds undecoded D-Bus data, so this
        // operator calls itself on it, down to entries with an empty child array.
        child.variant().value<QDBusArgument>() >> childNode;
        node.children.append(childNode);
    }
    argument.endArray();
    argument.endStructure();
    return argument;
}

// The character that a dbusmenu host underlines as the label's mnemonic: the one after the first lone "_".
inline std::optional<QChar> hostMnemonic(const QString &label)
{
    for (qsizetype i = 0; i + 1 < label.size(); ++i) {
        if (label[i] != u'_')
            continue;
        if (label[i + 1] != u'_')
            return label[i + 1];
        ++i;
    }
    return std::nullopt;
}

// What a dbusmenu host shows for a label: "_" marks a mnemonic, "__" is one underscore; invisible format
// characters show nothing.
inline QString hostText(const QString &label)
{
    QString shown;
    for (qsizetype i = 0; i < label.size(); ++i) {
        if (label[i].category() == QChar::Other_Format)
            continue;
        if (label[i] == u'_') {
            if (i + 1 < label.size() && label[i + 1] == u'_') {
                shown += u'_';
                ++i;
            }
            continue;
        }
        shown += label[i];
    }
    return shown;
}

// Searches depth first, an entry before its children, and returns the first match or null. The
// pointer refers into `nodes`, so it is valid only while that list lives unchanged.
inline const MenuNode *find(const QList<MenuNode> &nodes, const QString &shown)
{
    for (const MenuNode &node : nodes) {
        if (hostText(node.label()) == shown)
            return &node;
        if (const MenuNode *inside = find(node.children, shown))
            return inside;
    }
    return nullptr;
}

inline QDBusMessage call(const QString &service, const QString &path, const QString &interface, const QString &method,
                         const QVariantList &arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    // Uses the process's shared session bus connection and waits at most five seconds; a failure
    // comes back as an error message, not a reply.
    return QDBusConnection::sessionBus().call(message, QDBus::Block, 5000);
}

inline QVariant busProperty(const QString &service, const QString &path, const QString &interface, const QString &name)
{
    const QDBusMessage reply = call(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                    QStringLiteral("Get"), {interface, name});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().first().value<QDBusVariant>().variant();
}

// The whole menu, after telling it that it is about to show, as a panel does.
inline MenuNode layout(const QString &service, const QString &menuPath)
{
    // The answer is ignored, but waiting for it lets the menu update itself before the layout is
    // read.
    call(service, menuPath, menuInterface, QStringLiteral("AboutToShow"), {0});
    // Asks from the root entry 0, with -1 for unlimited depth and an empty list for all
    // properties.
    const QDBusMessage reply =
        call(service, menuPath, menuInterface, QStringLiteral("GetLayout"), {0, -1, QStringList()});
    MenuNode root;
    // The reply holds a revision and then the layout, hence index 1. Otherwise the root stays
    // without children.
    if (reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 2)
        reply.arguments().at(1).value<QDBusArgument>() >> root;
    return root;
}

// The bus name and object path of the first item registered with the watcher; empty while there is none.
struct Item {
    QString service;
    QString path;
    QString menuPath;
};
inline Item firstItem()
{
    const QStringList items = busProperty(watcherService, QStringLiteral("/StatusNotifierWatcher"), watcherService,
                                          QStringLiteral("RegisteredStatusNotifierItems"))
                                  .toStringList();
    if (items.isEmpty())
        return {};
    Item item;
    // ":1.7/a/b" splits into service ":1.7" and path "/a/b"; an entry without a slash is all
    // service and gets the default path.
    item.service = items.first().section(u'/', 0, 0);
    item.path =
        items.first().contains(u'/') ? u'/' + items.first().section(u'/', 1) : QStringLiteral("/StatusNotifierItem");
    item.menuPath =
        busProperty(item.service, item.path, itemInterface, QStringLiteral("Menu")).value<QDBusObjectPath>().path();
    return item;
}

// The first registered item once the watcher lists one, waiting up to `timeoutMs`; empty after that.
inline Item firstItemWithin(int timeoutMs)
{
    Item item;
    static_cast<void>(QTest::qWaitFor(
        [&item] {
            item = firstItem();
            return !item.service.isEmpty();
        },
        timeoutMs));
    return item;
}

} // namespace DbusMenuProbe
