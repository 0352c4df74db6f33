#pragma once

#include <QString>
#include <QStringList>

// The string rules the whole application shares: user-perceived characters (grapheme clusters), the two
// trim sets, line cutting that keeps CR LF together, and canonical-equivalence comparison.
namespace Text {

// Number of grapheme clusters.
qsizetype graphemeCount(const QString &text);
// The grapheme clusters, in order.
QStringList graphemes(const QString &text);
// The first `count` grapheme clusters (the whole text when it has fewer).
QString graphemePrefix(const QString &text, qsizetype count);
// The first grapheme cluster, or an empty string.
QString firstGrapheme(const QString &text);

// Whitespace and newlines: general category Z, U+000A to U+000D and U+0085.
bool isWhitespaceOrNewline(char32_t c);
// Whitespace without newlines: general category Zs and U+0009.
bool isWhitespace(char32_t c);
QString trimWhitespaceAndNewlines(const QString &text);
QString trimWhitespace(const QString &text);
// The same, as a part of `text`: nothing is copied.
QStringView trimWhitespaceAndNewlines(QStringView text);
QStringView trimWhitespace(QStringView text);
// Trims every character of `set` (compared as code points) from both ends.
QString trimCharacters(const QString &text, const QString &set);

// Splits at every "\n" that is a character of its own; a CR LF pair is one character and no cut place.
QStringList splitLines(const QString &text);
// Whether splitLines() cuts at `text[index]`.
bool isLineCut(QStringView text, qsizetype index);

// True when both texts are canonically equivalent (equal after NFC normalisation).
bool canonicallyEqual(const QString &a, const QString &b);
// The NFC form: equal for canonically equivalent texts, so it can key a map.
QString canonicalForm(const QString &text);

// "…": ends a text that was cut.
inline constexpr QChar ellipsis = u'\u2026';
// The first `maximumLength` UTF-16 code units (the whole text when it has no more), one fewer where the
// cut would split a surrogate pair.
QString leadingCodeUnits(const QString &text, qsizetype maximumLength);

// "true" or "false", as the log lines write a Boolean.
inline QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Decodes UTF-8, replacing every ill-formed sequence with U+FFFD.
QString fromUtf8Lossy(const QByteArray &bytes);

} // namespace Text
