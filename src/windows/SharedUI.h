#pragma once

#include "ui/Palette.h"
#include "ui/StyledText.h"

#include <QFont>
#include <QString>
#include <QWidget>

class QPainter;
class QPalette;

// A peer's tile: the handle's first character in white on a rounded square whose colour the handle
// fixes, so one peer looks the same in the sidebar, the conversation's toolbar and the profile. The
// view around it speaks for it: the tile itself is hidden from assistive technologies.
class AgentAvatar final : public QWidget {
    Q_OBJECT

public:
    // `size` is the side of the square in device-independent pixels; the handle is taken as given.
    AgentAvatar(const QString &handle, double size, QWidget *parent = nullptr);

    const QString &handle() const { return m_handle; }
    void setHandle(const QString &handle);
    double tileSize() const { return m_size; }

    // 32-bit FNV-1a over the handle's UTF-8 bytes, modulo the eight tile colours; nothing is trimmed
    // or case-folded first.
    static int paletteIndex(const QString &handle);
    // The tile colour of the handle: blue, green, orange, purple, pink, teal, indigo or red.
    static Palette::SystemColor tint(const QString &handle);
    // The first character (grapheme cluster), upper-cased, which may give more than one letter.
    static QString initial(const QString &handle);
    // Draws the tile into `rect` (a square), for views that draw their content themselves.
    static void paint(QPainter &painter, const QRectF &rect, const QString &handle, const QPalette &palette);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_handle;
    double m_size;
};

// A small outlined capsule that names an account kind: "官方号", "公共号" or "个人号".
class AccountTypeBadge final : public QWidget {
    Q_OBJECT

public:
    enum class Kind { official, publicAgent, personal };

    explicit AccountTypeBadge(const QString &kind, QWidget *parent = nullptr);

    const QString &kind() const { return m_kind; }
    void setKind(const QString &kind);

    // "official"/"official_agent" and "public"/"public_agent" in any case; every other text is personal.
    static Kind kindOf(const QString &kind);
    static QString label(Kind kind);
    static QColor color(Kind kind, const QPalette &palette);
    // The badge at its ideal size, for views that draw their content themselves.
    static QSizeF idealSize(const QString &kind);
    static void paint(QPainter &painter, const QRectF &rect, const QString &kind, const QPalette &palette);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_kind;
};

// A handle as the window writes it: "@" in the accent colour directly followed by the handle, verbatim,
// in the main text colour, the whole in one weight. The caller picks the font it is drawn in (size and
// style); the weight stays this text's own.
class HandleText {
public:
    HandleText(QString handle, QFont::Weight weight);

    const QString &handle() const { return m_handle; }
    QFont::Weight weight() const { return m_weight; }
    // "@" + handle.
    QString plainText() const;
    // The two coloured runs.
    StyledText runs(const QPalette &palette) const;
    // The caller's font in this text's weight.
    QFont font(const QFont &base) const;
    double width(const QFont &base) const;
    // Draws it on one line with its top-left corner at `topLeft`, cut at its end with "…" when it is wider
    // than `maxWidth` (no limit when negative).
    void draw(QPainter &painter, const QPointF &topLeft, const QFont &base, const QPalette &palette,
              double maxWidth = -1) const;

private:
    QString m_handle;
    QFont::Weight m_weight;
};

HandleText handleText(const QString &handle, QFont::Weight weight);
