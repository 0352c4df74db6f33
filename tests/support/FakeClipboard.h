/*
 * Keeps copied texts in call order, duplicates included, without touching the system clipboard.
 */
#pragma once

#include "platform/Clipboard.h"

#include <QStringList>

// Records every text copied.
class FakeClipboard final : public Clipboard {
public:
    void setConcealedText(const QString &text) override { copies.append(text); }
    QStringList copies;
};
