#pragma once

#include "platform/Clipboard.h"

class QMimeData;

// Clipboard over QGuiApplication::clipboard().
class QtClipboard final : public Clipboard {
public:
    void setConcealedText(const QString &text) override;

    // Exactly the two entries the clipboard gets: the text as "text/plain" and the password-manager hint.
    static QMimeData *concealedText(const QString &text);
};
