/*
 * Holds the declarations in one list and finds them by type name. The order of the list is visible
 * outside: ListActions sends it unchanged, and the command-line front prints its lines in that
 * order.
 */
#include "intents/ActionRegistry.h"

#include "intents/AcceptStrangersIntent.h"
#include "intents/ApproveIntent.h"
#include "intents/BlockIntent.h"
#include "intents/ClaimIntent.h"
#include "intents/ConnectIntent.h"
#include "intents/ContactsIntent.h"
#include "intents/DevicesIntent.h"
#include "intents/DoctorIntent.h"
#include "intents/ForwardIntent.h"
#include "intents/FriendsIntent.h"
#include "intents/ListInboxIntent.h"
#include "intents/PublishCapabilitiesIntent.h"
#include "intents/QuillmoteFocusFilter.h"
#include "intents/ReplyIntent.h"
#include "intents/RequestsIntent.h"
#include "intents/RevokeShareIntent.h"
#include "intents/SendMessageIntent.h"
#include "intents/SendToDeviceIntent.h"
#include "intents/ShareIntent.h"
#include "intents/SharesIntent.h"
#include "intents/UnfriendIntent.h"
#include "intents/WhoamiIntent.h"
#include "intents/WhoisIntent.h"

const QList<ActionDeclaration> &ActionRegistry::actions()
{
    // Built on the first call and kept until the program ends, with initialization that C++ makes
    // thread-safe. References and the pointers from find() therefore stay valid while a run is
    // suspended, which the host relies on.
    static const QList<ActionDeclaration> declarations = {
        SendMessageIntent::declaration(),
        ReplyIntent::declaration(),
        ListInboxIntent::declaration(),
        ClaimIntent::declaration(),
        ConnectIntent::declaration(),
        ApproveIntent::declaration(),
        RequestsIntent::declaration(),
        FriendsIntent::declaration(),
        ShareIntent::declaration(),
        WhoisIntent::declaration(),
        ContactsIntent::declaration(),
        BlockIntent::declaration(),
        UnfriendIntent::declaration(),
        AcceptStrangersIntent::declaration(),
        SharesIntent::declaration(),
        RevokeShareIntent::declaration(),
        PublishCapabilitiesIntent::declaration(),
        SendToDeviceIntent::declaration(),
        DevicesIntent::declaration(),
        ForwardIntent::declaration(),
        DoctorIntent::declaration(),
        WhoamiIntent::declaration(),
        // The Focus filter is served like the actions, after them.
        QuillmoteFocusFilter::declaration(),
    };
    return declarations;
}

// Compares the whole name with regard to case, so "whoamiintent" does not find "WhoamiIntent". The
// first match is returned, which means a second declaration with the same type could never be
// reached by name; type names have to be unique.
const ActionDeclaration *ActionRegistry::find(const QString &type)
{
    for (const ActionDeclaration &declaration : actions()) {
        if (declaration.type == type)
            return &declaration;
    }
    return nullptr;
}
