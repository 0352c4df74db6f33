#include "ui/WrappingLabel.h"

#include <QApplication>
#include <QTest>

namespace {

const QString shortText = QStringLiteral("新消息到达时播放提示音。");
const QString longText =
    QStringLiteral("当前终端聚焦时只增加未读 + 轻微刘海脉冲，不弹横幅。默认关：消息不会出现在你恰好聚焦的终端里。");

// The height a plain QLabel of the same text, font and margins gives.
int plainHeight(const WrappingLabel &label, int width)
{
    QLabel plain(label.text());
    plain.setTextFormat(Qt::PlainText);
    plain.setWordWrap(true);
    plain.setFont(label.font());
    plain.setContentsMargins(label.contentsMargins());
    return plain.heightForWidth(width);
}

} // namespace

// A wrapping label answers for its height what QLabel answers, whatever changed since it was last asked.
class WrappingLabelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void heightsFollowEveryChange_data();
    void heightsFollowEveryChange();
};

void WrappingLabelTest::heightsFollowEveryChange_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("nothing") << QString();
    QTest::newRow("text") << QStringLiteral("text");
    QTest::newRow("font") << QStringLiteral("font");
    QTest::newRow("margins") << QStringLiteral("margins");
}

void WrappingLabelTest::heightsFollowEveryChange()
{
    QFETCH(QString, change);
    WrappingLabel label(shortText);
    // Fewer widths than the label keeps, so that a height it failed to forget would be answered again.
    const QList<int> widths{60, 120, 240};
    for (const int width : widths)
        QCOMPARE(label.heightForWidth(width), plainHeight(label, width));

    if (change == QLatin1String("text"))
        label.setText(longText);
    else if (change == QLatin1String("font"))
        label.setFont(QFont(label.font().family(), label.font().pointSize() * 2));
    else if (change == QLatin1String("margins"))
        label.setContentsMargins(12, 6, 12, 6);
    for (const int width : widths) {
        const int expected = plainHeight(label, width);
        QCOMPARE(label.heightForWidth(width), expected);
        if (!change.isEmpty() && width == 120)
            QVERIFY(expected != WrappingLabel(shortText).heightForWidth(120));
    }
}

QTEST_MAIN(WrappingLabelTest)
#include "tst_wrapping_label.moc"
