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
    QTest::newRow("ascii") << u"abc"_qs << 3 << u"ab"_qs;
    QTest::newRow("empty") << QString() << 0 << QString();
    QTest::newRow("combining marks") << u"e\u0301e\u0301x"_qs << 3 << u"e\u0301e\u0301"_qs;
    QTest::newRow("family emoji") << u"\U0001F468\u200D\U0001F469\u200D\U0001F467!"_qs << 2
                                  << u"\U0001F468\u200D\U0001F469\u200D\U0001F467!"_qs;
    QTest::newRow("flags") << u"\U0001F1E8\U0001F1F3\U0001F1EF\U0001F1F5z"_qs << 3
                           << u"\U0001F1E8\U0001F1F3\U0001F1EF\U0001F1F5"_qs;
    QTest::newRow("cr lf is one") << u"a\r\nb"_qs << 3 << u"a\r\n"_qs;
    QTest::newRow("chinese") << u"你好世界"_qs << 4 << u"你好"_qs;
}

void TextTest::graphemes()
{
    QFETCH(QString, text);
    QFETCH(int, count);
    QFETCH(QString, firstTwo);
    QCOMPARE(Text::graphemeCount(text), count);
    QCOMPARE(Text::graphemes(text).size(), count);
    QCOMPARE(Text::graphemes(text).join(QString()), text);
    QCOMPARE(Text::graphemePrefix(text, 2), firstTwo);
    QCOMPARE(Text::graphemePrefix(text, 100), text);
}

void TextTest::trims_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("withNewlines");
    QTest::addColumn<QString>("withoutNewlines");
    QTest::newRow("plain") << u"x"_qs << u"x"_qs << u"x"_qs;
    QTest::newRow("tab is no newline-set member") << u" \tx\t "_qs << u"\tx\t"_qs << u"x"_qs;
    QTest::newRow("line breaks stay for whitespace") << u"\r\n x \n"_qs << u"x"_qs << u"\r\n x \n"_qs;
    QTest::newRow("next line U+0085") << u"\u0085x\u0085"_qs << u"x"_qs << u"\u0085x\u0085"_qs;
    QTest::newRow("ideographic space") << u"\u3000x\u3000"_qs << u"x"_qs << u"x"_qs;
    QTest::newRow("line separator is Z not Zs") << u"\u2028x"_qs << u"x"_qs << u"\u2028x"_qs;
    QTest::newRow("inner kept") << u" a b "_qs << u"a b"_qs << u"a b"_qs;
    QTest::newRow("only space") << u" \n "_qs << QString() << u"\n"_qs;
}

void TextTest::trims()
{
    QFETCH(QString, text);
    QFETCH(QString, withNewlines);
    QFETCH(QString, withoutNewlines);
    QCOMPARE(Text::trimWhitespaceAndNewlines(text), withNewlines);
    QCOMPARE(Text::trimWhitespace(text), withoutNewlines);
}

void TextTest::splitLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("lf") << u"a\nb"_qs << QStringList{u"a"_qs, u"b"_qs};
    QTest::newRow("crlf is no cut") << u"a\r\nb"_qs << QStringList{u"a\r\nb"_qs};
    QTest::newRow("trailing") << u"a\n"_qs << QStringList{u"a"_qs, QString()};
    QTest::newRow("blank between") << u"a\n\nb"_qs << QStringList{u"a"_qs, QString(), u"b"_qs};
}

void TextTest::splitLines()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QCOMPARE(Text::splitLines(text), lines);
}

void TextTest::canonicalEquality()
{
    QVERIFY(Text::canonicallyEqual(u"caf\u00E9"_qs, u"cafe\u0301"_qs));
    QVERIFY(!Text::canonicallyEqual(u"cafe"_qs, u"caf\u00E9"_qs));
    QVERIFY(Text::canonicallyEqual(u"alice"_qs, u"alice"_qs));
}

void TextTest::lossyUtf8()
{
    QCOMPARE(Text::fromUtf8Lossy(QByteArray("a\xff" "b")), u"a\uFFFDb"_qs);
}

QTEST_GUILESS_MAIN(TextTest)
#include "tst_text.moc"
