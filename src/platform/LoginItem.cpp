#include "platform/LoginItem.h"

#include "common/PrivateFolders.h"
#include "platform/ConfigFolders.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

namespace {

// A desktop entry value with its escapes (\s, \n, \t, \r, \\) read.
QString unescapedValue(const QString &value)
{
    QString text;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != u'\\' || i + 1 == value.size()) {
            text += c;
            continue;
        }
        // Consumes both characters of the pair, so the second backslash of an escaped one cannot
        // start another escape: \\s comes out as \s, with no space in it.
        const QChar next = value.at(++i);
        if (next == u's')
            text += u' ';
        else if (next == u'n')
            text += u'\n';
        else if (next == u't')
            text += u'\t';
        else if (next == u'r')
            text += u'\r';
        else if (next == u'\\')
            text += u'\\';
        else
            text += u'\\' + QString(next); // not a string escape: left for the Exec quoting rules
    }
    return text;
}

// The first argument of an Exec value: up to a space, or a double-quoted one with its \-escapes.
QString execProgram(const QString &exec)
{
    const QString line = exec.trimmed();
    QString program;
    if (!line.startsWith(u'"')) {
        program = line.section(u' ', 0, 0);
    } else {
        // Stops at the first unescaped quote and drops the arguments behind it. A backslash gives
        // way to the character after it, so \" adds a quote instead of ending the program.
        for (qsizetype i = 1; i < line.size() && line.at(i) != u'"'; ++i) {
            if (line.at(i) == u'\\' && i + 1 < line.size())
                ++i;
            program += line.at(i);
        }
    }
    return program.replace(QStringLiteral("%%"), QStringLiteral("%"));
}

bool isExecutableFile(const QString &path)
{
    // A relative path would be resolved against this process's current directory, so it does not
    // count.
    const QFileInfo info(path);
    return info.isAbsolute() && info.isFile() && info.isExecutable();
}

// CMake leaves its cache at the top of every build tree, beside the executable it builds there.
bool isInBuildTree(const QString &path)
{
    return QFileInfo::exists(QFileInfo(path).absolutePath() + QStringLiteral("/CMakeCache.txt"));
}

} // namespace

namespace LoginItem {

QString installedExecutable()
{
    return QStringLiteral(QUILLMOTE_INSTALLED_EXECUTABLE);
}

std::optional<AutostartEntry> readAutostartEntry()
{
    QFile file(autostartFile());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    AutostartEntry entry{{}, false};
    bool inMainGroup = false;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    for (const QString &rawLine : lines) {
        const QString line = rawLine.trimmed();
        if (line.startsWith(u'[')) {
            // Other groups, such as desktop actions, can have an Exec of their own, which must not
            // replace the entry's.
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (!inMainGroup || equals < 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = unescapedValue(line.mid(equals + 1).trimmed());
        // A repeated Exec overwrites the earlier one, while switchedOff is never cleared: one key
        // that says off is enough.
        if (key == QLatin1String("Exec"))
            entry.program = execProgram(value);
        else if (key == QLatin1String("Hidden") && value == QLatin1String("true"))
            entry.switchedOff = true;
        else if (key == QLatin1String("X-GNOME-Autostart-enabled") && value == QLatin1String("false"))
            entry.switchedOff = true;
    }
    return entry;
}

Plan plan(const std::optional<AutostartEntry> &entry, const QString &executable, const QString &installed)
{
    if (!entry)
        return Plan::write;
    // Tested before the program is looked at, so an entry turned off stays off even when its
    // program is gone.
    if (entry->switchedOff)
        return Plan::keepSwitchedOff;
    if (entry->program == executable)
        return Plan::keep;
    if (!isExecutableFile(entry->program))
        return Plan::write;
    // With /usr/bin/app installed and running, an entry for /home/me/build/app is replaced if
    // /home/me/build/CMakeCache.txt exists; run from any other path, the same entry is kept.
    if (executable == installed && isInBuildTree(entry->program))
        return Plan::write;
    return Plan::keep;
}

QString autostartFile()
{
    return ConfigFolders::user() + QStringLiteral("/autostart/com.quillmote.Notifier.desktop");
}

Status status()
{
    return QFileInfo::exists(autostartFile()) ? Status::registered : Status::notRegistered;
}

QString execValue(const QString &executable)
{
    // Desktop entry quoting: reserved characters need double quotes, inside which ", `, $ and \ are
    // escaped; a literal % is always doubled.
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QString escaped = executable;
    escaped.replace(u'%', QStringLiteral("%%"));
    bool needsQuotes = false;
    for (const QChar c : escaped)
        needsQuotes = needsQuotes || reserved.contains(c);
    // A percent sign alone needs no quotes: /opt/50%/app becomes /opt/50%%/app.
    if (!needsQuotes)
        return escaped;
    // The quoting's backslashes are doubled once more for the value's own escapes, which are read first.
    QString quoted;
    // A dollar sign is written as \\$, which unescapedValue() reads as \$ and execProgram() as $.
    // A backslash is written as four, read as two and then as one.
    for (const QChar c : escaped) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += QStringLiteral("\\\\");
        quoted += c == u'\\' ? QStringLiteral("\\\\") : QString(c);
    }
    return u'"' + quoted + u'"';
}

RegisterResult registerApp(const QString &executable)
{
    const QString path = autostartFile();
    // Whoever may change this entry chooses what runs at the user's next login: fixed modes, not the umask's.
    if (!PrivateFolders::make(QFileInfo(path).path()))
        return {false, QStringLiteral("cannot create %1").arg(QFileInfo(path).path())};
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {false, file.errorString()};
    // Set on the new file before anything is in it; the replaced file's mode is not carried over.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                             QFileDevice::ReadOther))
        return {false, file.errorString()};
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=Quillmote Notifier\n"
                                         "Comment=Desktop notifications for the Quillmote command-line tool\n"
                                         "Exec=%1\n"
                                         "Icon=com.quillmote.Notifier\n"
                                         "Terminal=false\n"
                                         "NoDisplay=true\n"
                                         "X-GNOME-Autostart-enabled=true\n")
                              .arg(execValue(executable));
    // QSaveFile::commit() misses a failed flush of its buffer (a full disk, the file size limit) and would
    // put an empty entry in place.
    const QByteArray bytes = entry.toUtf8();
    if (file.write(bytes) != bytes.size() || !file.flush() || !file.commit())
        return {false, file.errorString()};
    return {true, {}};
}

} // namespace LoginItem
