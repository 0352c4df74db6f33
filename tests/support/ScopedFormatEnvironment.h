#pragma once

#include "state/Format.h"

// Fixes the clock, time zone and locale that the message-time formats read, for the guard's lifetime.
// Guards nest.
class ScopedFormatEnvironment {
public:
    explicit ScopedFormatEnvironment(Format::Environment environment)
        : m_environment(std::move(environment))
        , m_previous(Format::setEnvironment(&m_environment))
    {
    }
    ~ScopedFormatEnvironment() { Format::setEnvironment(m_previous); }
    ScopedFormatEnvironment(const ScopedFormatEnvironment &) = delete;
    ScopedFormatEnvironment &operator=(const ScopedFormatEnvironment &) = delete;

private:
    Format::Environment m_environment;
    const Format::Environment *m_previous;
};
