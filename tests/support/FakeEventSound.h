#pragma once

#include "platform/EventSound.h"

// Counts the sounds played.
class FakeEventSound final : public EventSound {
public:
    void play() override { ++plays; }
    int plays = 0;
};
