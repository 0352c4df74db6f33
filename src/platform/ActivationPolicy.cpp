/*
 * Holds the process-wide policy in one plain variable that starts as accessory; set() stores and
 * logs only a value that differs from it.
 */
#include "platform/ActivationPolicy.h"

#include "app/Log.h"

namespace ActivationPolicy {

namespace {
Policy g_policy = Policy::accessory;
}

Policy current()
{
    return g_policy;
}

void set(Policy policy)
{
    if (policy == g_policy)
        return;
    g_policy = policy;
    Log::lifecycle().debug(policy == Policy::regular ? QStringLiteral("activation-policy: regular")
                                                     : QStringLiteral("activation-policy: accessory"));
}

} // namespace ActivationPolicy
