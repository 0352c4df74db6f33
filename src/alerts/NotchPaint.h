#pragma once

#include "alerts/NotchText.h"

#include <QFont>
#include <QPainterPath>
#include <QPixmap>
#include <QSizeF>

class QPainter;

// Drawing shared by the capsule's views: fonts, soft shadows, badges, the avatar tile, coloured runs, icons.
namespace NotchPaint {

// The desktop's monospace font (CJK from Noto Sans Mono CJK SC) at a size in device-independent pixels.
QFont monospace(double pixelSize, QFont::Weight weight = QFont::Normal);
// The desktop's interface font at a size in device-independent pixels.
QFont system(double pixelSize, QFont::Weight weight = QFont::Normal);

// A Gaussian-like shadow of `path` in `color`, blurred over `radius`, moved by `offset`.
void drawShadow(QPainter &painter, const QPainterPath &path, const QColor &color, double radius,
                const QPointF &offset);
// How many blurred shadows are kept for reuse now.
int cachedShadowCount();

// The green count badges (queued and unread): size for a text, and painting into a rectangle of that size.
QSizeF badgeSize(const QString &text);
void drawBadge(QPainter &painter, const QRectF &rect, const QString &text);

// The avatar tile with its initial; `attention` 0 to 1 grows it by up to 12 % with a green glow.
void drawAvatar(QPainter &painter, const QRectF &rect, const QString &handle, double attention = 0);

double styledWidth(const StyledText &text, const QFont &font);

// Draws the runs on one line whose top-left corner is `topLeft`, optionally elided to `maxWidth`.
void drawStyled(QPainter &painter, const QPointF &topLeft, const StyledText &text, const QFont &font,
                double maxWidth = -1);

// One of our SVG icons (named after the symbol it stands for), tinted, for a square box of `size` pixels.
QPixmap icon(const QString &symbol, double size, const QColor &color, double devicePixelRatio);

} // namespace NotchPaint
