#include "common/Text.h"

#include <QTest>

class TextTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void graphemes_data();
    void graphemes();
};

void TextTest::graphemes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");
    QTest::newRow("ascii") << QStringLiteral("abc") << 3;
    QTest::newRow("combining") << QStringLiteral("e\u0301") << 1;
    QTest::newRow("family emoji") << QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467") << 1;
}

void TextTest::graphemes()
{
    QFETCH(QString, text);
    QFETCH(int, count);
    QCOMPARE(Text::graphemeCount(text), count);
}

QTEST_GUILESS_MAIN(TextTest)
#include "tst_text.moc"
