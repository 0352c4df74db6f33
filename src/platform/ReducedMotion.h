#pragma once

// Whether the desktop asks applications to reduce motion; asked afresh at every animated change.
class ReducedMotion {
public:
    virtual ~ReducedMotion() = default;
    virtual bool isEnabled() const = 0;

    // The process-wide source: the one installed, else one that never reduces motion.
    static ReducedMotion &current();
    // Installs `source` as the process-wide one (nullptr: none). Not owned.
    static void setCurrent(ReducedMotion *source);
    // Shorthand for current().isEnabled().
    static bool enabled() { return current().isEnabled(); }
};
