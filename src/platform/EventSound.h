#pragma once

// A short desktop sound for one kind of event.
class EventSound {
public:
    virtual ~EventSound() = default;
    // Starts the sound and returns at once; where nothing can play, nothing happens.
    virtual void play() = 0;
};
