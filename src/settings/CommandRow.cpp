/*
 * Shows a caption over a boxed, read-only text field. The full command stays in a member, while
 * the field holds a copy that may be shortened. Every resize fits the text again from the full
 * command, so a wider row brings back what a narrow one cut. The box height follows from the
 * measured number of lines.
 */
#include "settings/CommandRow.h"

#include "ui/Palette.h"

#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>
#include <QVBoxLayout>

namespace {

// Limits both the shortening and the height of the field.
constexpr int maxLines = 2;

// Lines `text` takes in `font` at `width`, wrapping at spaces or anywhere inside a long word.
int lineCount(const QString &text, const QFont &font, qreal width)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    // Each line needs its width before the next is created, since the next one starts where this
    // one ended. An invalid line means the text is used up.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        ++lines;
    }
    layout.endLayout();
    return lines;
}

} // namespace

CommandRow::CommandRow(const QString &label, const QString &command, QWidget *parent)
    : QWidget(parent)
    , m_label(label)
    , m_command(command)
    , m_text(new QPlainTextEdit(this))
{
    auto *caption = new QLabel(label, this);
    caption->setTextFormat(Qt::PlainText);
    caption->setFont(Palette::applicationFont(0.85));
    QPalette secondary = caption->palette();
    secondary.setColor(QPalette::WindowText, Palette::secondaryOnWindow(palette()));
    caption->setPalette(secondary);

    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(Palette::applicationFont(0.85).pointSizeF());
    m_text->setFont(mono);
    m_text->setReadOnly(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->setFrameShape(QFrame::NoFrame);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Must stay the same wrap mode as in lineCount, or the measured lines would differ from those
    // on screen.
    m_text->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // The default margin would narrow the text and add height that fitCommand does not count.
    m_text->document()->setDocumentMargin(0);
    m_text->viewport()->setAutoFillBackground(false);
    m_text->setStyleSheet(QStringLiteral("background: transparent;"));
    m_text->setPlainText(command);

    auto *box = new QFrame(this);
    box->setObjectName(QStringLiteral("commandBox"));
    // The selector by object name keeps the border and fill from spreading to the widgets inside
    // the box.
    box->setStyleSheet(QStringLiteral("#commandBox { background-color: palette(base); border: 1px solid %1;"
                                      " border-radius: 6px; }")
                           .arg(Palette::separator(palette()).name()));
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(9, 6, 9, 6);
    boxLayout->addWidget(m_text);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(caption);
    layout->addWidget(box);

    // Built from the full command, so assistive tools get all of it even when the visible text is
    // cut.
    setAccessibleName(label + QStringLiteral("：") + command);
    m_text->setAccessibleName(label + QStringLiteral("：") + command);
    fitCommand();
}

QString CommandRow::shownCommand() const
{
    return m_text->toPlainText();
}

// Fitting sets the field's height, which can bring another resize event. That settles, because the
// result depends on the width alone.
void CommandRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitCommand();
}

void CommandRow::fitCommand()
{
    // A row 380 wide leaves 380 - 18 - 2 - 2 = 358 pixels for text; rows under 62 are measured as
    // if 40 were left.
    const QFont font = m_text->font();
    // The row's width less the box's inner margins and border.
    const qreal lineWidth = qMax(40, width() - 2 * 9 - 2 - 2);
    QString shown = m_command;
    // Cut from the middle outwards until the text fits.
    for (qsizetype keep = m_command.size() - 1; keep > 8 && lineCount(shown, font, lineWidth) > maxLines; --keep) {
        // An odd count gives the extra character to the head. For a 12 character command the first
        // try keeps 11: 6 in front and 5 behind, with one character replaced by the ellipsis. The
        // loop ends at 9 kept characters even if they still do not fit, and commands of 9 or fewer
        // are not cut.
        const qsizetype head = (keep + 1) / 2;
        shown = m_command.left(head) + QStringLiteral("…") + m_command.right(keep - head);
    }
    // Setting the text again would drop the user's selection, so an unchanged result is left
    // alone.
    if (m_text->toPlainText() != shown)
        m_text->setPlainText(shown);
    // The cap matters when even the shortest cut wraps to more lines. Two lines with a spacing of
    // 15 give a height of 34.
    const int lines = qMin(maxLines, lineCount(shown, font, lineWidth));
    m_text->setFixedHeight(QFontMetrics(font).lineSpacing() * lines + 4);
}
