target_sources(quillmote_core PRIVATE
    common/Console.cpp
    common/Console.h
    common/Json.cpp
    common/Json.h
    common/LruCache.h
    common/PrivateFolders.cpp
    common/PrivateFolders.h
    common/RelativeAge.cpp
    common/RelativeAge.h
    common/Scheduler.cpp
    common/Scheduler.h
    common/SerialWorker.cpp
    common/SerialWorker.h
    common/Text.cpp
    common/Text.h)
