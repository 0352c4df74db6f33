#pragma once

#include <QScrollArea>
#include <QString>

#include <optional>

// The About pane: icon, name, version, what the application does and two commands to copy.
class AboutPane final : public QScrollArea {
    Q_OBJECT
public:
    static const QString launchCommand;
    static const QString logCommand;

    explicit AboutPane(QWidget *parent = nullptr);

    // "版本 <version> (<build>)" from this build's version strings.
    static QString versionLine();
    // The same from the given strings; each missing one falls back by itself ("0.1.0", "1").
    static QString versionLine(const std::optional<QString> &shortVersion, const std::optional<QString> &build);
};
