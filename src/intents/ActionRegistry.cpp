#include "intents/ActionRegistry.h"

#include "intents/SendMessageIntent.h"

const QList<ActionDeclaration> &ActionRegistry::actions()
{
    static const QList<ActionDeclaration> declarations = {
        SendMessageIntent::declaration(),
    };
    return declarations;
}

const ActionDeclaration *ActionRegistry::find(const QString &type)
{
    for (const ActionDeclaration &declaration : actions()) {
        if (declaration.type == type)
            return &declaration;
    }
    return nullptr;
}
