#include "intents/ActionRegistry.h"

#include "intents/AcceptStrangersIntent.h"
#include "intents/DevicesIntent.h"
#include "intents/DoctorIntent.h"
#include "intents/ForwardIntent.h"
#include "intents/PublishCapabilitiesIntent.h"
#include "intents/RevokeShareIntent.h"
#include "intents/SendMessageIntent.h"
#include "intents/SendToDeviceIntent.h"
#include "intents/SharesIntent.h"
#include "intents/WhoamiIntent.h"

const QList<ActionDeclaration> &ActionRegistry::actions()
{
    static const QList<ActionDeclaration> declarations = {
        SendMessageIntent::declaration(),
        AcceptStrangersIntent::declaration(),
        SharesIntent::declaration(),
        RevokeShareIntent::declaration(),
        PublishCapabilitiesIntent::declaration(),
        SendToDeviceIntent::declaration(),
        DevicesIntent::declaration(),
        ForwardIntent::declaration(),
        DoctorIntent::declaration(),
        WhoamiIntent::declaration(),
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
