/*
 * Builds the errors of a failed tool run and their user-facing text. Each named constructor fills
 * the fields its kind uses and leaves the others empty or zero, and description() picks its
 * wording by kind.
 */
#include "cli/CLIError.h"

#include "common/Text.h"

namespace {

constexpr qsizetype malformedOutputShownCharacters = 200;

} // namespace

// m_what is declared last in the class and so initialised last; description() reads the other
// members, which must be set by then. Building the text here lets what() stay noexcept.
CLIError::CLIError(Kind kind, const QStringList &triedPaths, qint32 code, const QString &text)
    : m_kind(kind)
    , m_triedPaths(triedPaths)
    , m_code(code)
    , m_text(text)
    , m_what(description().toStdString())
{
}

CLIError CLIError::binaryNotFound(const QStringList &triedPaths)
{
    return CLIError(Kind::BinaryNotFound, triedPaths, 0, {});
}

CLIError CLIError::nonZeroExit(qint32 code, const QString &standardError)
{
    return CLIError(Kind::NonZeroExit, {}, code, standardError);
}

CLIError CLIError::malformedOutput(const QString &raw)
{
    return CLIError(Kind::MalformedOutput, {}, 0, raw);
}

CLIError CLIError::spawnFailed(const QString &underlying)
{
    return CLIError(Kind::SpawnFailed, {}, 0, underlying);
}

QString CLIError::description() const
{
    switch (m_kind) {
    case Kind::BinaryNotFound:
        return QStringLiteral("找不到 quillmote CLI（已尝试：") + m_triedPaths.join(QStringLiteral(", ")) +
               QStringLiteral("）。请确认已安装或设置 QUILLMOTE_BIN。");
    case Kind::NonZeroExit: {
        // Standard error made up of white space counts as empty, and the exit code is shown
        // instead.
        const QString trimmed = Text::trimWhitespaceAndNewlines(m_text);
        if (!trimmed.isEmpty())
            return trimmed;
        return QStringLiteral("quillmote 退出码 ") + QString::number(m_code) + QStringLiteral("。");
    }
    case Kind::MalformedOutput:
        // Counts graphemes rather than code units, so the cut does not split a visible character.
        return QStringLiteral("无法解析 quillmote 输出：") +
               Text::graphemePrefix(m_text, malformedOutputShownCharacters);
    case Kind::SpawnFailed:
        return QStringLiteral("无法启动 quillmote：") + m_text;
    }
    return {};
}
