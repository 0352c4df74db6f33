/*
 * Builds a single centred column of icon, titles, description and copyable commands inside a
 * scroll area. The constructor sets up only the area itself and hands makeContent to SettingsForm,
 * which runs it on the pane's first Show event. makeContent then pulls in the version line and the
 * two static command strings, so nothing in the column exists before that event. Version text goes
 * from the build macros through buildString, which turns an empty string into a missing value, to
 * the two-argument versionLine, which fills in the fallbacks.
 */
#include "settings/AboutPane.h"

#include "platform/ApplicationIcon.h"
#include "platform/TraySymbolIcon.h"
#include "settings/CommandRow.h"
#include "settings/SettingsForm.h"
#include "ui/Palette.h"
#include "ui/WrappingLabel.h"

#include <QApplication>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Shared by the description, the divider and the commands so that their edges line up. With the 24
// pixel margins on both sides the column needs 428 pixels, which fits the 500 pixel wide tabs of
// SettingsView.
constexpr int contentWidth = 380;

// An empty string counts as missing, because versionLine replaces only a missing value and would
// otherwise print a blank.
std::optional<QString> buildString(const char *value)
{
    const QString text = QString::fromUtf8(value);
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// `label` in the secondary text style.
QLabel *secondary(QLabel *label, qreal scale)
{
    // Plain text keeps QLabel from detecting markup in the string and rendering it as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(Palette::applicationFont(scale));
    // Starts from the label's own palette so that only the text colour differs from what it
    // inherits.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Palette::secondaryOnWindow(palette));
    label->setPalette(palette);
    return label;
}

// Falls back twice: the application's window icon, then ApplicationIcon, then a tinted symbol when
// both are null.
QLabel *iconLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    const QIcon appIcon = QApplication::windowIcon().isNull() ? ApplicationIcon::icon() : QApplication::windowIcon();
    if (!appIcon.isNull()) {
        // The pixel ratio keeps the icon sharp: at ratio 2 the 64 pixel square is requested as 128
        // device pixels.
        label->setPixmap(appIcon.pixmap(QSize(64, 64), label->devicePixelRatioF()));
        label->setFixedSize(64, 64);
        // QIcon may return a pixmap smaller than requested; scaling makes it fill the fixed square
        // anyway.
        label->setScaledContents(true);
    } else {
        const QColor tint = label->palette().color(QPalette::Highlight);
        label->setPixmap(TraySymbolIcon::make(QStringLiteral("settings-bubbles-fill"), tint)
                             .pixmap(QSize(52, 52), label->devicePixelRatioF()));
    }
    return label;
}

// The pane's scrolled content.
QWidget *makeContent()
{
    // Has no parent yet; QScrollArea::setWidget takes ownership when ContentOnShow installs it.
    auto *content = new QWidget;

    auto *name = new QLabel(QStringLiteral("Quillmote Notifier"), content);
    name->setTextFormat(Qt::PlainText);
    name->setFont(Palette::applicationFont(1.45, QFont::DemiBold));
    name->setAlignment(Qt::AlignCenter);
    QLabel *version = secondary(new QLabel(AboutPane::versionLine(), content), 0.92);
    version->setObjectName(QStringLiteral("versionLine"));
    version->setAlignment(Qt::AlignCenter);
    version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The titles get a layout of their own so that they sit 3 pixels apart, not 14 like the other
    // blocks. It has no parent until addLayout adopts it below.
    auto *titles = new QVBoxLayout;
    titles->setSpacing(3);
    titles->addWidget(name);
    titles->addWidget(version);

    QLabel *description =
        secondary(new WrappingLabel(QStringLiteral("如同人们天天在用的聊天应用连接人与人，Quillmote 连接 Agent。"
                                                   "把 CLI 收到的消息变成原生通知 + 刘海胶囊，并支持就地回复。"),
                                    content),
                  0.95);
    description->setObjectName(QStringLiteral("description"));
    description->setAlignment(Qt::AlignCenter);
    // Wrapped text needs its width fixed to know its height.
    description->setFixedWidth(contentWidth);

    auto *divider = new QFrame(content);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setMaximumWidth(contentWidth);
    // A plain frame line is drawn in the WindowText colour, so that role carries the separator
    // colour.
    QPalette dividerPalette = divider->palette();
    dividerPalette.setColor(QPalette::WindowText, Palette::separator(dividerPalette));
    divider->setPalette(dividerPalette);

    auto *commands = new QWidget(content);
    commands->setFixedWidth(contentWidth);
    auto *commandLayout = new QVBoxLayout(commands);
    commandLayout->setContentsMargins(0, 0, 0, 0);
    commandLayout->setSpacing(10);
    commandLayout->addWidget(new CommandRow(QStringLiteral("在终端启动"), AboutPane::launchCommand, commands));
    commandLayout->addWidget(new CommandRow(QStringLiteral("查看日志"), AboutPane::logCommand, commands));

    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(14);
    layout->addWidget(iconLabel(content), 0, Qt::AlignHCenter);
    layout->addLayout(titles);
    layout->addWidget(description, 0, Qt::AlignHCenter);
    layout->addWidget(divider, 0, Qt::AlignHCenter);
    layout->addWidget(commands, 0, Qt::AlignHCenter);
    // Takes up the spare height, which keeps the blocks together at the top of a taller pane.
    layout->addStretch(1);
    // A centred item is not stretched by the layout, so the line needs a fixed width to span the
    // column.
    divider->setFixedWidth(contentWidth);
    return content;
}

} // namespace

const QString AboutPane::launchCommand = QStringLiteral("quillmote");
// The first argument matches a journal field, `-p info` takes entries of that priority or more
// urgent, and the quotes keep the time a single shell argument.
const QString AboutPane::logCommand =
    QStringLiteral("journalctl QUILLMOTE_SUBSYSTEM=com.quillmote.notifier -p info --since \"1 hour ago\"");

// Both macros must be defined for either to be used; with only one of them, both fallbacks appear.
QString AboutPane::versionLine()
{
#if defined(QUILLMOTE_VERSION) && defined(QUILLMOTE_BUILD_NUMBER)
    return versionLine(buildString(QUILLMOTE_VERSION), buildString(QUILLMOTE_BUILD_NUMBER));
#else
    return versionLine(std::nullopt, std::nullopt);
#endif
}

// For example, "1.2" with no build gives "版本 1.2 (1)". A present but empty string is printed as it
// is.
QString AboutPane::versionLine(const std::optional<QString> &shortVersion, const std::optional<QString> &build)
{
    return QStringLiteral("版本 ") + shortVersion.value_or(QStringLiteral("0.1.0")) + QStringLiteral(" (") +
           build.value_or(QStringLiteral("1")) + QStringLiteral(")");
}

AboutPane::AboutPane(QWidget *parent)
    : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The command texts take the keyboard; the pane around them would be a stop without a name.
    setFocusPolicy(Qt::NoFocus);
    viewport()->setAutoFillBackground(false);
    // Made when first shown: the icon and the command boxes cost a window that opens on another pane.
    SettingsForm::setContentWhenShown(this, makeContent);
}
