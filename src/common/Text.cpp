/*
 * Cuts, trims and compares text by the units a reader sees rather than by UTF-16 code units. The
 * grapheme functions walk Qt's boundary finder, while the trimming functions share one template
 * that reads whole code points from both ends and differ just in the predicate they pass. Line
 * splitting asks isLineCut() at each index, so both agree on what a cut is. The functions keep no
 * state between calls.
 */
#include "common/Text.h"

#include <algorithm>
#include <utility>

#include <QTextBoundaryFinder>

#include <unicode/uchar.h>
#include <unicode/ustring.h>

namespace Text {

QStringList graphemes(const QString &text)
{
    QStringList clusters;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    // The finder starts at 0 and moves to the end of the next cluster; it answers -1 once past the
    // end, so an empty text gives an empty list.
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
    while (finder.toNextBoundary() != -1) {
        if (++taken == count)
            return text.left(finder.position());
    }
    // Reached when the text has fewer than `count` clusters.
    return text;
}

QString firstGrapheme(const QString &text)
{
    return graphemePrefix(text, 1);
}

bool isWhitespaceOrNewline(char32_t c)
{
    if ((c >= 0x0A && c <= 0x0D) || c == 0x85)
        return true;
    // Going by category takes in the no-break space U+00A0 (Zs) but leaves the zero-width space
    // U+200B, a format character, in place.
    const auto category = u_charType(static_cast<UChar32>(c));
    return category == U_SPACE_SEPARATOR || category == U_LINE_SEPARATOR || category == U_PARAGRAPH_SEPARATOR;
}

bool isWhitespace(char32_t c)
{
    return c == 0x09 || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

namespace {

// The code point that ends before `end`, and its length in code units.
std::pair<char32_t, qsizetype> codePointBefore(QStringView text, qsizetype end)
{
    // `end` must be at least 1. An unpaired surrogate comes back as a code point of its own with
    // length 1, so the trim loops move on in ill-formed text too.
    const QChar last = text[end - 1];
    if (last.isLowSurrogate() && end >= 2 && text[end - 2].isHighSurrogate())
        return {QChar::surrogateToUcs4(text[end - 2], last), 2};
    return {last.unicode(), 1};
}

std::pair<char32_t, qsizetype> codePointAt(QStringView text, qsizetype begin)
{
    const QChar first = text[begin];
    if (first.isHighSurrogate() && begin + 1 < text.size() && text[begin + 1].isLowSurrogate())
        return {QChar::surrogateToUcs4(first, text[begin + 1]), 2};
    return {first.unicode(), 1};
}

template<typename Predicate>
QStringView trimViewWhere(QStringView text, Predicate inSet)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end) {
        const auto [c, length] = codePointAt(text, begin);
        if (!inSet(c))
            break;
        begin += length;
    }
    // Stops at `begin`, so a text wholly in the set ends as an empty view and no character is
    // taken off twice.
    while (end > begin) {
        const auto [c, length] = codePointBefore(text, end);
        if (!inSet(c))
            break;
        end -= length;
    }
    return text.sliced(begin, end - begin);
}

template<typename Predicate>
QString trimWhere(const QString &text, Predicate inSet)
{
    const QStringView kept = trimViewWhere(QStringView(text), inSet);
    // An untrimmed text is returned as it is, sharing its data instead of copying it.
    return kept.size() == text.size() ? text : kept.toString();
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

QStringView trimWhitespaceAndNewlines(QStringView text)
{
    return trimViewWhere(text, isWhitespaceOrNewline);
}

QStringView trimWhitespace(QStringView text)
{
    return trimViewWhere(text, isWhitespace);
}

QString trimCharacters(const QString &text, const QString &set)
{
    // As UTF-32, a character outside the BMP is one member of the set; as UTF-16 its two
    // surrogates would never match the code points compared here.
    const auto members = set.toUcs4();
    return trimWhere(text, [&members](char32_t c) { return members.contains(c); });
}

QStringList splitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isLineCut(text, i))
            continue;
        lines.append(text.mid(start, i - start));
        start = i + 1;
    }
    // The rest after the last cut is added even when empty: "a\n" gives "a" and "", and an empty
    // text gives one empty line. "a\r\nb" stays one line, CR LF included.
    lines.append(text.mid(start));
    return lines;
}

bool isLineCut(QStringView text, qsizetype index)
{
    return text[index] == u'\n' && (index == 0 || text[index - 1] != u'\r');
}

bool canonicallyEqual(const QString &a, const QString &b)
{
    // Equal code units settle the common case without normalising either text.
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
    // A negative maximum counts as 0. With "a" followed by one emoji (3 code units) and a maximum
    // of 2, the unit before the cut is a high surrogate, so the cut moves to 1 and "a" is left.
    qsizetype cut = std::max<qsizetype>(maximumLength, 0);
    if (cut > 0 && text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.first(cut);
}

QString fromUtf8Lossy(const QByteArray &bytes)
{
    return QString::fromUtf8(bytes);
}

} // namespace Text
