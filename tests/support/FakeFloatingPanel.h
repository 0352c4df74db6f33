/*
 * Turns panel calls into plain counters, flags and a list that a test can read back.
 */
#pragma once

#include "platform/FloatingPanel.h"

#include <QList>

// Records what the capsule does with its panel.
class FakeFloatingPanel final : public FloatingPanel {
public:
    void setGeometry(const QRect &geometry) override { geometries.append(geometry); }
    void show() override
    {
        ++shows;
        shown = true;
    }
    void hide() override
    {
        ++hides;
        shown = false;
    }
    void setKeyboardFocus(bool wanted) override { keyboard = wanted; }

    QList<QRect> geometries;
    // Counts calls, not changes: two show() calls in a row give 2.
    int shows = 0;
    int hides = 0;
    bool shown = false;
    bool keyboard = false;
};
