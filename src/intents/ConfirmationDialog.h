#pragma once

#include "intents/Confirmation.h"

// The action host's confirmation: a dialog titled "Quillmote" that shows the confirmation text as plain
// text, with the confirming button ("发送" or "继续") as the default and "取消". Return confirms; Escape
// and closing the window decline; so does the asker's going, which closes it. The dialog does not block:
// several may be open at once.
class ConfirmationDialog final : public Confirmer {
public:
    QCoro::Task<bool> confirm(ConfirmationActionName kind, QString text, std::stop_token askerGone) override;
};
