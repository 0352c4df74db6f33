#include "platform/ReducedMotion.h"

namespace {

// The source before one is installed (in tests and tools that build no platform): motion as designed.
class MotionAsDesigned final : public ReducedMotion {
public:
    bool isEnabled() const override { return false; }
};

ReducedMotion *installed = nullptr;

} // namespace

ReducedMotion &ReducedMotion::current()
{
    static MotionAsDesigned asDesigned;
    return installed ? *installed : asDesigned;
}

void ReducedMotion::setCurrent(ReducedMotion *source)
{
    installed = source;
}
