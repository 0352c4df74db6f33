target_sources(quillmote_core PRIVATE
    state/AppState.cpp
    state/AppState.h
    state/ContentNormalizer.cpp
    state/ContentNormalizer.h
    state/ConversationIndex.cpp
    state/ConversationIndex.h
    state/DaemonManager.cpp
    state/DaemonManager.h
    state/Format.cpp
    state/Format.h
    state/StateClient.cpp
    state/StateClient.h
    state/StateModels.cpp
    state/StateModels.h
    state/UnreadTracker.cpp
    state/UnreadTracker.h)
