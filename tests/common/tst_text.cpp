/*
 * Holds the Text helpers to tables of input and expected output: counting and cutting by visible
 * characters, two ways of trimming, splitting lines, comparing by canonical equivalence and
 * decoding damaged UTF-8. A function ending in _data() fills the rows, and the test of the same
 * name runs once for each.
 */
#include "common/Text.h"

#include <QTest>

class TextTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void graphemes_data();
    void graphemes();
    void trims_data();
    void trims();
    void splitLines_data();
    void splitLines();
    void canonicalEquality();
    void lossyUtf8();
};

void TextTest::graphemes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("firstTwo");
    QTest::newRow("ascii") << QStringLiteral("abc") << 3 << QStringLiteral("ab");
    QTest::newRow("empty") << QString() << 0 << QString();
    QTest::newRow("combining marks") << QStringLiteral("e\u0301e\u0301x") << 3 << QStringLiteral("e\u0301e\u0301");
    // Three emoji and two joiners are 3 * 2 + 2 = 8 UTF-16 units but one visible character, so "!"
    // is the second.
    QTest::newRow("family emoji") << QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467!") << 2
                                  << QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467!");
    // Regional indicators pair up from the left: four of them make two flags, and "z" is the third
    // character.
    QTest::newRow("flags") << QStringLiteral("\U0001F1E8\U0001F1F3\U0001F1EF\U0001F1F5z") << 3
                           << QStringLiteral("\U0001F1E8\U0001F1F3\U0001F1EF\U0001F1F5");
    QTest::newRow("cr lf is one") << QStringLiteral("a\r\nb") << 3 << QStringLiteral("a\r\n");
    QTest::newRow("chinese") << QStringLiteral("你好世界") << 4 << QStringLiteral("你好");
}

void TextTest::graphemes()
{
    QFETCH(QString, text);
    QFETCH(int, count);
    QFETCH(QString, firstTwo);
    QCOMPARE(Text::graphemeCount(text), count);
    QCOMPARE(Text::graphemes(text).size(), count);
    // Joining the pieces gives back the input, so nothing is dropped or normalized.
    QCOMPARE(Text::graphemes(text).join(QString()), text);
    QCOMPARE(Text::graphemePrefix(text, 2), firstTwo);
    QCOMPARE(Text::graphemePrefix(text, 100), text);
}

void TextTest::trims_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("withNewlines");
    QTest::addColumn<QString>("withoutNewlines");
    QTest::newRow("plain") << QStringLiteral("x") << QStringLiteral("x") << QStringLiteral("x");
    // Neither trim includes the other. The one with newlines stops at a tab, so " \tx\t " keeps
    // both tabs; the one without removes tabs but stops at a line break.
    QTest::newRow("tab is no newline-set member")
        << QStringLiteral(" \tx\t ") << QStringLiteral("\tx\t") << QStringLiteral("x");
    QTest::newRow("line breaks stay for whitespace")
        << QStringLiteral("\r\n x \n") << QStringLiteral("x") << QStringLiteral("\r\n x \n");
    QTest::newRow("next line U+0085") << QStringLiteral("\u0085x\u0085") << QStringLiteral("x")
                                      << QStringLiteral("\u0085x\u0085");
    QTest::newRow("ideographic space") << QStringLiteral("\u3000x\u3000") << QStringLiteral("x") << QStringLiteral("x");
    QTest::newRow("line separator is Z not Zs")
        << QStringLiteral("\u2028x") << QStringLiteral("x") << QStringLiteral("\u2028x");
    QTest::newRow("inner kept") << QStringLiteral(" a b ") << QStringLiteral("a b") << QStringLiteral("a b");
    // Without newlines, the spaces on both sides go and the line break between them stays.
    QTest::newRow("only space") << QStringLiteral(" \n ") << QString() << QStringLiteral("\n");
    // The emoji at both ends are surrogate pairs, which trimming must neither split nor take for
    // white space.
    QTest::newRow("pair at both ends") << QStringLiteral("\u3000\U0001F600 a\U0001F600\u2029")
                                       << QStringLiteral("\U0001F600 a\U0001F600")
                                       << QStringLiteral("\U0001F600 a\U0001F600\u2029");
}

void TextTest::trims()
{
    QFETCH(QString, text);
    QFETCH(QString, withNewlines);
    QFETCH(QString, withoutNewlines);
    QCOMPARE(Text::trimWhitespaceAndNewlines(text), withNewlines);
    QCOMPARE(Text::trimWhitespace(text), withoutNewlines);
    // A part of the text, the same characters.
    QCOMPARE(Text::trimWhitespaceAndNewlines(QStringView(text)), withNewlines);
    QCOMPARE(Text::trimWhitespace(QStringView(text)), withoutNewlines);
}

void TextTest::splitLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("lf") << QStringLiteral("a\nb") << QStringList{QStringLiteral("a"), QStringLiteral("b")};
    // Follows from CR LF being one visible character. The "CR LF lines" row of the CLIRunner test
    // expects the same.
    QTest::newRow("crlf is no cut") << QStringLiteral("a\r\nb") << QStringList{QStringLiteral("a\r\nb")};
    // A final line feed gives an empty last line, so callers have to expect one.
    QTest::newRow("trailing") << QStringLiteral("a\n") << QStringList{QStringLiteral("a"), QString()};
    QTest::newRow("blank between") << QStringLiteral("a\n\nb")
                                   << QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")};
}

void TextTest::splitLines()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QCOMPARE(Text::splitLines(text), lines);
}

void TextTest::canonicalEquality()
{
    // The same letter as one code point and as "e" with a combining accent: different strings that
    // count as equal.
    QVERIFY(Text::canonicallyEqual(QStringLiteral("caf\u00E9"), QStringLiteral("cafe\u0301")));
    QVERIFY(!Text::canonicallyEqual(QStringLiteral("cafe"), QStringLiteral("caf\u00E9")));
    QVERIFY(Text::canonicallyEqual(QStringLiteral("alice"), QStringLiteral("alice")));
}

void TextTest::lossyUtf8()
{
    // The literal is in two parts because "\xffb" would be read as a single, too large hex escape.
    QCOMPARE(Text::fromUtf8Lossy(QByteArray("a\xff"
                                            "b")),
             QStringLiteral("a\uFFFDb"));
}

QTEST_GUILESS_MAIN(TextTest)
#include "tst_text.moc"
