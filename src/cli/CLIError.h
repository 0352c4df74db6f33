#pragma once

#include <QString>
#include <QStringList>

#include <exception>
#include <string>

// A failed run of the command-line tool. Every CLIRunner operation reports failure by throwing one of
// these (never by a result value); description() is the text shown to the user.
class CLIError : public std::exception {
public:
    enum class Kind { BinaryNotFound, NonZeroExit, MalformedOutput, SpawnFailed };

    // Every place the resolution tried, in order.
    static CLIError binaryNotFound(const QStringList &triedPaths);
    // The exit status and the untrimmed standard error.
    static CLIError nonZeroExit(qint32 code, const QString &standardError);
    // The untrimmed standard output that yielded no answer.
    static CLIError malformedOutput(const QString &raw);
    // The system's description of the launch error.
    static CLIError spawnFailed(const QString &underlying);

    Kind kind() const { return m_kind; }
    const QStringList &triedPaths() const { return m_triedPaths; }
    qint32 code() const { return m_code; }
    // The carried text of NonZeroExit, MalformedOutput and SpawnFailed; empty for the other kinds.
    const QString &standardError() const { return m_kind == Kind::NonZeroExit ? m_text : none(); }
    const QString &raw() const { return m_kind == Kind::MalformedOutput ? m_text : none(); }
    const QString &underlying() const { return m_kind == Kind::SpawnFailed ? m_text : none(); }

    QString description() const;
    // description() in UTF-8.
    const char *what() const noexcept override { return m_what.c_str(); }

    friend bool operator==(const CLIError &a, const CLIError &b)
    {
        return a.m_kind == b.m_kind && a.m_triedPaths == b.m_triedPaths && a.m_code == b.m_code && a.m_text == b.m_text;
    }

private:
    static const QString &none()
    {
        static const QString empty;
        return empty;
    }
    CLIError(Kind kind, const QStringList &triedPaths, qint32 code, const QString &text);

    Kind m_kind;
    QStringList m_triedPaths;
    qint32 m_code = 0;
    QString m_text;
    std::string m_what;
};
