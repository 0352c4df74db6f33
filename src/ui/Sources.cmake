target_sources(quillmote_core PRIVATE
    ui/Accessibility.cpp
    ui/Accessibility.h
    ui/NotchTextBlock.cpp
    ui/NotchTextBlock.h
    ui/SelectableText.cpp
    ui/SelectableText.h
    ui/SelectableTextAccessible.cpp
    ui/SelectableTextAccessible.h)
