#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One App Shortcut: an action that the desktop's launcher offers by a phrase, without any set-up.
struct AppShortcut {
    QString actionType;
    // The Chinese phrase first, then the English one; each holds QuillmoteShortcuts::applicationNameToken
    // once, where the application's name goes.
    QStringList phrases;
    // Equals the action's own title.
    QString shortTitle;
    // A name of the freedesktop icon theme.
    QString iconName;
};

// A shortcut whose phrase answers a launcher query, with how well it does.
struct ShortcutMatch {
    AppShortcut shortcut;
    // The best of its phrases, with the application's name in place.
    QString phrase;
    double relevance;
};

// The nine App Shortcuts and how a launcher query finds them.
namespace QuillmoteShortcuts {

inline constexpr QStringView applicationNameToken = u"${applicationName}";

// The display name that the token stands for.
QString applicationName();

// The nine entries in their fixed order, made anew on each call.
QList<AppShortcut> appShortcuts();

// The phrase with the application's name in place of the token.
QString phraseText(const QString &phrase);

// Lower-cased, with every run of blanks (spaces, tabs, ideographic spaces) made one space.
QString normalized(const QString &text);

// The shortcuts whose phrase equals the normalised query (relevance 1.0) or begins with a normalised
// query of at least two characters (0.7), each once with its best phrase, in the entries' order.
QList<ShortcutMatch> match(const QString &query);

} // namespace QuillmoteShortcuts
