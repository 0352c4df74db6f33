// The windows' text roles in a light and a dark theme: the two secondary colours stay apart, because
// the settings window and the conversation window each show their own.
#include "ui/Palette.h"

#include <QPalette>
#include <QTest>

class PaletteTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void textRoles_data();
    void textRoles();
};

void PaletteTest::textRoles_data()
{
    QTest::addColumn<QRgb>("text");
    QTest::addColumn<QRgb>("window");
    QTest::addColumn<QRgb>("secondaryOnWindow");
    QTest::addColumn<QRgb>("separator");
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << qRgb(0, 0, 0) << qRgb(250, 250, 250) << qRgb(100, 100, 100) << qRgb(205, 205, 205)
                           << false;
    QTest::newRow("dark") << qRgb(255, 255, 255) << qRgb(5, 5, 5) << qRgb(155, 155, 155) << qRgb(50, 50, 50) << true;
}

void PaletteTest::textRoles()
{
    QFETCH(QRgb, text);
    QFETCH(QRgb, window);
    QFETCH(QRgb, secondaryOnWindow);
    QFETCH(QRgb, separator);
    QFETCH(bool, dark);
    QPalette palette;
    palette.setColor(QPalette::WindowText, QColor::fromRgb(text));
    palette.setColor(QPalette::Window, QColor::fromRgb(window));

    QCOMPARE(Palette::primary(palette).rgba(), text);
    // The conversation window's: the main text at half strength, translucent over any ground.
    const QColor secondary = Palette::secondary(palette);
    QCOMPARE(secondary.rgb(), text);
    QCOMPARE(secondary.alpha(), 128);
    // The settings window's: opaque, a little stronger than half way to the window colour.
    QCOMPARE(Palette::secondaryOnWindow(palette).rgba(), secondaryOnWindow);
    QCOMPARE(Palette::separator(palette).rgba(), separator);
    QCOMPARE(Palette::isDark(palette), dark);
}

QTEST_GUILESS_MAIN(PaletteTest)
#include "tst_palette.moc"
