/*
 * Shows the offline page: a centred column with the explanation, a start button, a copyable
 * command and an error line that stays hidden until an attempt fails. A click on the button goes
 * to launchServer, which marks the attempt as running, clears the old error and awaits the state
 * client in a coroutine. The result comes back through the same two setters, which keep the stored
 * state and the widgets in step. After a success the page just returns to its idle look.
 */
#include "windows/MainWindowView.h"

#include "state/AppState.h"
#include "ui/Fonts.h"
#include "ui/Icons.h"
#include "ui/Palette.h"
#include "ui/SelectableText.h"
#include "windows/HandleLabel.h"
#include "windows/SharedUI.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTextLayout>
#include <QVariantAnimation>

#include <cmath>

namespace {

constexpr int textWidth = 420;

QLabel *plainLabel(const QString &text, const QFont &font, const QColor &color)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

} // namespace

// The paragraph that names the command and the address: centred lines, the command in the accent colour.
class ServerOfflineView::Explanation final : public QWidget {
public:
    explicit Explanation(const QString &baseURL, QWidget *parent = nullptr)
        : QWidget(parent)
    {
        const QString before = QStringLiteral("这个窗口读取本机 CLI 的 ");
        const QString command = QStringLiteral("quillmote web");
        m_text = before + command + QStringLiteral(" 服务（") + baseURL +
                 QStringLiteral("）。\n请在终端运行它，或点下面的按钮替你启动。");
        // Both count UTF-16 units in m_text: 15 units stand before the command and it has 13
        // itself, so the accent covers units 15 to 27. Taking them from the parts keeps the range
        // right when the wording changes.
        m_accentStart = static_cast<int>(before.size());
        m_accentLength = static_cast<int>(command.size());
        setFont(Palette::font(Palette::TextStyle::callout));
        setMaximumWidth(textWidth);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        // Lets a layout ask heightForWidth, so the fixed height follows the wrapping: a narrower
        // column gives more lines and a taller widget.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        setAccessibleName(m_text);
    }

    const QString &text() const { return m_text; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        QTextLayout layout;
        return static_cast<int>(std::ceil(layOut(layout, width)));
    }
    QSize sizeHint() const override { return {textWidth, heightForWidth(textWidth)}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QTextLayout layout;
        // Laid out again at the real width by the function that also answers heightForWidth, so
        // the painted lines match the height that was asked for.
        layOut(layout, width());
        QTextLayout::FormatRange command;
        command.start = m_accentStart;
        command.length = m_accentLength;
        command.format.setForeground(Palette::accent(palette()));
        QPainter painter(this);
        painter.setPen(Palette::secondary(palette()));
        layout.draw(&painter, QPointF(0, 0), {command});
    }

private:
    static constexpr double extraLineSpacing = 3;

    // Breaks the text into centred lines in `layout` and returns their total height, with the
    // extra spacing between lines but not before the first: three lines of 16 pixels give 3 * 16 +
    // 2 * 3 = 54.
    double layOut(QTextLayout &layout, double width) const
    {
        QString shown = m_text;
        // QTextLayout breaks a line at the line separator, not at a newline character. The
        // replacement is one unit for one, so the accent offsets stay valid.
        layout.setText(shown.replace(u'\n', QChar::LineSeparator));
        layout.setFont(font());
        QTextOption option(Qt::AlignHCenter);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        double y = 0;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            if (y > 0)
                y += extraLineSpacing;
            line.setLineWidth(std::max(width, 1.0));
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout.endLayout();
        return y;
    }

    QString m_text;
    int m_accentStart = 0;
    int m_accentLength = 0;
};

// The prominent start button: a play symbol and its title, or a turning spinner while an attempt runs.
class ServerOfflineView::StartButton final : public QAbstractButton {
public:
    explicit StartButton(QWidget *parent = nullptr)
        : QAbstractButton(parent)
    {
        setFont(Palette::font(Palette::TextStyle::body, QFont::Medium));
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(QStringLiteral("启动监督服务"));
        m_spin.setStartValue(0.0);
        m_spin.setEndValue(360.0);
        m_spin.setDuration(1000);
        m_spin.setLoopCount(-1);
        connect(&m_spin, &QVariantAnimation::valueChanged, this, [this] { update(); });
        setLaunching(false);
    }

    void setLaunching(bool launching)
    {
        setText(launching ? QStringLiteral("启动中…") : QStringLiteral("启动监督服务"));
        // Disabled while launching, so a second click cannot start another attempt; paintEvent
        // also reads the enabled state to choose between the symbol and the spinner.
        setEnabled(!launching);
        if (launching)
            m_spin.start();
        else
            m_spin.stop();
        // The two titles differ in width, so the layout has to ask for the size hint again.
        updateGeometry();
        update();
    }

    QSize sizeHint() const override
    {
        // Padding, symbol and gap take 32 + 12 + 6 = 50 pixels; the title's width comes on top,
        // and the sum is rounded up so that the title is not cut.
        const double width = 2 * padding + leadingSize + spacing + QFontMetricsF(font()).horizontalAdvance(text());
        return {static_cast<int>(std::ceil(width)), buttonHeight};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = Palette::accent(palette());
        if (isDown())
            fill = fill.darker(115);
        if (!isEnabled())
            fill.setAlphaF(0.55f);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 7, 7);
        painter.fillPath(shape, fill);

        const QFontMetricsF metrics(font());
        const double contentWidth = leadingSize + spacing + metrics.horizontalAdvance(text());
        // Symbol and title are centred as one block: in a button 120 wide with a title of 70, the
        // block is 88 wide and starts at 16.
        const double left = (width() - contentWidth) / 2;
        const QRectF leading(left, (height() - leadingSize) / 2, leadingSize, leadingSize);
        if (isEnabled()) {
            const double symbol = 10;
            painter.drawPixmap(QPointF(leading.center().x() - symbol / 2, leading.center().y() - symbol / 2),
                               Icons::tinted(QStringLiteral("play.fill"), symbol, Qt::white, devicePixelRatioF()));
        } else {
            painter.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap));
            // drawArc counts in sixteenths of a degree and runs counter-clockwise for positive
            // angles, so the minus sign turns the spinner clockwise: a value of 90 gives -1440.
            // The span of 270 degrees leaves a quarter open, which makes the turning visible.
            const int start = static_cast<int>(-m_spin.currentValue().toDouble() * 16);
            painter.drawArc(leading.adjusted(1, 1, -1, -1), start, 270 * 16);
        }
        painter.setFont(font());
        painter.setPen(Qt::white);
        // The rectangle runs past the button's right edge; only its left edge and height place the
        // left-aligned title.
        painter.drawText(QRectF(leading.right() + spacing, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter,
                         text());
    }

private:
    static constexpr double padding = 16;
    static constexpr double leadingSize = 12;
    static constexpr double spacing = 6;
    static constexpr int buttonHeight = 30;

    QVariantAnimation m_spin;
};

// The command on a bordered field, the one text of the view that can be selected and copied.
class ServerOfflineView::CommandBox final : public QWidget {
public:
    explicit CommandBox(QWidget *parent = nullptr)
        : QWidget(parent)
    {
        auto *text =
            new SelectableText(QStringLiteral("quillmote web"), Palette::monospaced(Palette::TextStyle::callout));
        text->setSelectable(true);
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(10, 6, 10, 6);
        layout->addWidget(text);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half a pixel in on each side, the one-pixel pen lies on whole pixels and inside the
        // widget.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(palette().color(QPalette::Mid), 1));
        painter.setBrush(palette().color(QPalette::Base));
        painter.drawRoundedRect(box, 6, 6);
    }
};

ServerOfflineView::ServerOfflineView(AppState &app, QWidget *parent)
    : QWidget(parent)
    , m_app(app)
    , m_explanation(new Explanation(app.client().baseURL().toString()))
    , m_startButton(new StartButton)
{
    auto *column = new QVBoxLayout(this);
    column->setSpacing(16);
    column->addStretch();
    column->addWidget(new AgentAvatar(QStringLiteral("Q"), 64), 0, Qt::AlignHCenter);
    column->addWidget(
        new HandleLabel(handleText(QStringLiteral("Quillmote"), QFont::Bold), Fonts::system(20, QFont::Bold)), 0,
        Qt::AlignHCenter);
    column->addWidget(plainLabel(QStringLiteral("还没连接到监督服务"), Palette::font(Palette::TextStyle::headline),
                                 Palette::primary(palette())),
                      0, Qt::AlignHCenter);
    column->addWidget(m_explanation, 0, Qt::AlignHCenter);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addWidget(m_startButton);
    column->addLayout(buttons);
    buttons->setAlignment(Qt::AlignHCenter);
    column->addWidget(new CommandBox, 0, Qt::AlignHCenter);

    m_errorLabel = plainLabel({}, Palette::font(Palette::TextStyle::footnote),
                              Palette::systemColor(Palette::SystemColor::red, palette()));
    m_errorLabel->setAlignment(Qt::AlignHCenter);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setMaximumWidth(textWidth);
    // A hidden widget takes no room in the layout, so the column is centred without the error line
    // until there is one.
    m_errorLabel->hide();
    column->addWidget(m_errorLabel, 0, Qt::AlignHCenter);
    column->addStretch();

    connect(m_startButton, &QAbstractButton::clicked, this, &ServerOfflineView::launchServer);
}

ServerOfflineView::~ServerOfflineView() = default;

QString ServerOfflineView::explanation() const
{
    return m_explanation->text();
}

QAbstractButton *ServerOfflineView::startButton() const
{
    return m_startButton;
}

void ServerOfflineView::launchServer()
{
    setLaunching(true);
    setLaunchError(std::nullopt);
    // The view may be replaced while the attempt runs; the attempt then ends unseen.
    [](QPointer<ServerOfflineView> self, QPointer<StateClient> client) -> QCoro::Task<> {
        // The lambda captures nothing and takes its pointers as parameters: these are copied into
        // the coroutine's frame, whereas captures would die with the temporary lambda when this
        // statement ends, while the coroutine may still be suspended.
        bool running = false;
        // Without a client there is nothing to wait for; `running` stays false and the attempt
        // counts as failed.
        if (client)
            running = co_await client->ensureServerRunning();
        // Tested after the wait, since the view can be destroyed during it; the pointer is then
        // null and no member may be touched.
        if (!self)
            co_return;
        self->setLaunching(false);
        if (!running)
            self->setLaunchError(QStringLiteral("无法启动监督服务。\n请手动在终端运行 quillmote web。"));
    }(this, &m_app.client());
}

void ServerOfflineView::setLaunching(bool launching)
{
    m_launching = launching;
    m_startButton->setLaunching(launching);
}

void ServerOfflineView::setLaunchError(std::optional<QString> error)
{
    m_launchError = std::move(error);
    m_errorLabel->setText(m_launchError.value_or(QString()));
    m_errorLabel->setVisible(m_launchError.has_value());
}
