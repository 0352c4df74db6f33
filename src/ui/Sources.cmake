target_sources(quillmote_core PRIVATE
    ui/Accessibility.cpp
    ui/Accessibility.h
    ui/Fonts.cpp
    ui/Fonts.h
    ui/Icons.cpp
    ui/Icons.h
    ui/Palette.cpp
    ui/Palette.h
    ui/SelectableText.cpp
    ui/SelectableText.h
    ui/SelectableTextAccessible.cpp
    ui/SelectableTextAccessible.h
    ui/StyledText.cpp
    ui/StyledText.h
    ui/WindowKeys.cpp
    ui/WindowKeys.h)
