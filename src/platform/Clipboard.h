#pragma once

#include <QString>

#include <memory>

// The desktop's clipboard as the capsule's copy buttons use it.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    // Replaces the clipboard's content with `text`, marked secret so that clipboard managers that honour
    // the marker keep it out of their history.
    virtual void setConcealedText(const QString &text) = 0;

    // QClipboard with "text/plain" and "x-kde-passwordManagerHint" = "secret".
    static std::unique_ptr<Clipboard> makeDesktop();
};
