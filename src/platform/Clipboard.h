#pragma once

#include <QString>

// The desktop's clipboard as the capsule's copy buttons use it.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    // Replaces the clipboard's content with `text`, marked secret so that clipboard managers that honour
    // the marker keep it out of their history.
    virtual void setConcealedText(const QString &text) = 0;
};
