#pragma once

#include <sys/resource.h>

// The soft limit on open descriptors. The notifier raises its own to the hard limit, since every tool
// process that connects holds one, and gives its children the limit they would have had: a program that
// uses select() fails on descriptors past 1,024.
namespace DescriptorLimit {

// Raises this process's soft limit to its hard one and keeps the one it had for children. Call it once,
// before any thread starts.
void raise();

// The soft limit children get: the one before raise(), else the current one.
rlimit forChildren();

} // namespace DescriptorLimit
