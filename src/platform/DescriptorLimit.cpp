/*
 * Keeps the limit from before the raise in one function-local static, which raise() fills only
 * once setrlimit() succeeds and forChildren() reads back.
 */
#include "platform/DescriptorLimit.h"

#include <optional>

namespace DescriptorLimit {

namespace {

std::optional<rlimit> &original()
{
    static std::optional<rlimit> limit;
    return limit;
}

} // namespace

void raise()
{
    rlimit limit{};
    // Already at the hard limit, nothing is stored and forChildren() returns the current limit.
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max)
        return;
    const rlimit before = limit;
    limit.rlim_cur = limit.rlim_max;
    if (::setrlimit(RLIMIT_NOFILE, &limit) == 0)
        original() = before;
}

rlimit forChildren()
{
    if (original())
        return *original();
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    return limit;
}

} // namespace DescriptorLimit
