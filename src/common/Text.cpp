/*
 * Cuts, trims and compares text at the level each task needs: grapheme clusters for what a reader
 * sees as a character, code points for trimming, UTF-16 code units for length limits. The trim
 * functions share one helper and differ only in the test they hand to it.
 */
#include "common/Text.h"

#include <algorithm>

#include <QTextBoundaryFinder>

#include <unicode/uchar.h>
#include <unicode/ustring.h>

namespace Text {

QStringList graphemes(const QString &text)
{
    QStringList clusters;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    // The finder starts at position 0 and returns -1 once past the end, so each boundary closes
    // one cluster and an empty text yields an empty list.
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        clusters.append(text.mid(start, end - start));
        start = end;
    }
    return clusters;
}

qsizetype graphemeCount(const QString &text)
{
    qsizetype count = 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

QString graphemePrefix(const QString &text, qsizetype count)
{
    if (count <= 0)
        return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype taken = 0;
    // Stops at the wanted boundary instead of scanning the rest of a long text.
    while (finder.toNextBoundary() != -1) {
        if (++taken == count)
            return text.left(finder.position());
    }
    return text;
}

QString firstGrapheme(const QString &text)
{
    return graphemePrefix(text, 1);
}

bool isWhitespaceOrNewline(char32_t c)
{
    // These are control characters by category, so the separator test below would miss them.
    if ((c >= 0x0A && c <= 0x0D) || c == 0x85)
        return true;
    const auto category = u_charType(static_cast<UChar32>(c));
    return category == U_SPACE_SEPARATOR || category == U_LINE_SEPARATOR || category == U_PARAGRAPH_SEPARATOR;
}

bool isWhitespace(char32_t c)
{
    return c == 0x09 || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

namespace {

template<typename Predicate>
QString trimWhere(const QString &text, Predicate inSet)
{
    // Working on code points lets a character outside the BMP be tested whole, not as two
    // surrogates. When every character is in the set, `begin` meets `end` and the result is empty.
    const auto ucs4 = text.toUcs4();
    qsizetype begin = 0;
    qsizetype end = ucs4.size();
    while (begin < end && inSet(ucs4[begin]))
        ++begin;
    while (end > begin && inSet(ucs4[end - 1]))
        --end;
    if (begin == 0 && end == ucs4.size())
        return text;
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(ucs4.constData()) + begin, end - begin);
}

} // namespace

QString trimWhitespaceAndNewlines(const QString &text)
{
    return trimWhere(text, isWhitespaceOrNewline);
}

QString trimWhitespace(const QString &text)
{
    return trimWhere(text, isWhitespace);
}

QString trimCharacters(const QString &text, const QString &set)
{
    const auto members = set.toUcs4();
    return trimWhere(text, [&members](char32_t c) { return members.contains(c); });
}

QStringList splitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A "\n" right after "\r" is no cut, so "a\r\nb\nc" gives "a\r\nb" and "c".
        if (text[i] != u'\n' || (i > 0 && text[i - 1] == u'\r'))
            continue;
        lines.append(text.mid(start, i - start));
        start = i + 1;
    }
    // The rest is added even when empty: a final lone "\n" yields an empty last line, and an empty
    // text yields one empty line.
    lines.append(text.mid(start));
    return lines;
}

bool canonicallyEqual(const QString &a, const QString &b)
{
    // Identical texts skip the cost of normalising. Otherwise "é" as one code point equals "e"
    // followed by a combining acute accent.
    return a == b || a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

QString canonicalForm(const QString &text)
{
    return text.normalized(QString::NormalizationForm_C);
}

QString leadingCodeUnits(const QString &text, qsizetype maximumLength)
{
    if (text.size() <= maximumLength)
        return text;
    // A negative limit counts as zero and gives an empty string.
    qsizetype cut = std::max<qsizetype>(maximumLength, 0);
    // With "a😀b" and a limit of 2, the cut would fall after the high surrogate of the emoji, so it
    // moves back to 1 and leaves "a".
    if (cut > 0 && text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.first(cut);
}

QString fromUtf8Lossy(const QByteArray &bytes)
{
    return QString::fromUtf8(bytes);
}

} // namespace Text
