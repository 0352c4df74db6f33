#include "state/AppState.h"

AppState &AppState::shared()
{
    static AppState *const instance = new AppState;
    return *instance;
}

void AppState::setSelection(std::optional<DetailSelection> selection)
{
    m_selection = std::move(selection);
    Q_EMIT changed();
}
