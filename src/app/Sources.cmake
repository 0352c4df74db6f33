target_sources(quillmote_core PRIVATE
    app/AppController.cpp
    app/AppController.h
    app/AppMenu.cpp
    app/AppMenu.h
    app/CommandLine.cpp
    app/CommandLine.h
    app/DeepLink.cpp
    app/DeepLink.h
    app/DesignSystem.cpp
    app/DesignSystem.h
    app/Log.cpp
    app/Log.h
    app/SettingsStore.cpp
    app/SettingsStore.h)
