#pragma once

#include <pthread.h>

// Tells which thread frees one heap block allocated with operator new. The test program that links
// FreeingThreadProbe.cpp has its operator new and delete replaced (by plain malloc and free, so the
// sanitizers still pair them) to watch for that block.
namespace FreeingThreadProbe {

// Watches the block that holds `object`, an object of that program made with operator new (alone or,
// like std::make_shared's, inside a larger block); forgets the block watched before.
void watch(const void *object);
// Whether the watched block has been freed, and by which thread.
bool freed();
pthread_t freeingThread();

} // namespace FreeingThreadProbe
