#pragma once

#include "platform/ReducedMotion.h"

// A fixed reduce-motion answer for tests, installed as the process-wide source for its lifetime.
class ScopedReducedMotion final : public ReducedMotion {
public:
    explicit ScopedReducedMotion(bool enabled = false)
        : m_enabled(enabled)
    {
        ReducedMotion::setCurrent(this);
    }
    ~ScopedReducedMotion() override { ReducedMotion::setCurrent(nullptr); }
    ScopedReducedMotion(const ScopedReducedMotion &) = delete;
    ScopedReducedMotion &operator=(const ScopedReducedMotion &) = delete;

    bool isEnabled() const override { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }

private:
    bool m_enabled;
};
