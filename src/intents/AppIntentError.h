#pragma once

#include <QString>

#include <exception>
#include <string>

namespace AppIntentError {

// The failure of an action that the user sees as its error text: a CLIError's description, so the
// command-line runner's user text is what the user reads, or the settings store's write failure.
class Unrecoverable : public std::exception {
public:
    static Unrecoverable message(const QString &text) { return Unrecoverable(text); }

    const QString &errorDescription() const { return m_text; }
    const char *what() const noexcept override { return m_what.c_str(); }

private:
    explicit Unrecoverable(const QString &text)
        : m_text(text)
        , m_what(text.toStdString())
    {
    }

    QString m_text;
    std::string m_what;
};

} // namespace AppIntentError
