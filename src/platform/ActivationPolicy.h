#pragma once

// Whether the application shows itself as a regular application (windows in the task bar) or only as
// its tray item.
namespace ActivationPolicy {

enum class Policy { accessory, regular };

Policy current();
// Stores the policy and logs a change; windows opened afterwards follow it.
void set(Policy policy);

} // namespace ActivationPolicy
