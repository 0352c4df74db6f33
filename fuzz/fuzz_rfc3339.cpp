// A message's time: any text gives a number, 0 when it does not read.
#include "FuzzInput.h"
#include "state/Format.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const double millis = messageTimeMillis(FuzzInput::text(data, size));
    FuzzInput::require(std::isfinite(millis), "a time is a finite number");
    return 0;
}
