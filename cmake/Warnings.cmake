# Project-wide warning and sanitizer flags, applied through one interface target.
add_library(quillmote_flags INTERFACE)
target_compile_options(quillmote_flags INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
    -Woverloaded-virtual -Wformat=2 -Wimplicit-fallthrough)
target_compile_definitions(quillmote_flags INTERFACE
    QT_NO_KEYWORDS QT_NO_CAST_FROM_ASCII QT_NO_NARROWING_CONVERSIONS_IN_CONNECT QT_NO_URL_CAST_FROM_STRING
    QUILLMOTE_VERSION="${PROJECT_VERSION}" QUILLMOTE_BUILD_NUMBER="${QUILLMOTE_BUILD_NUMBER}")
if(QUILLMOTE_WERROR)
    target_compile_options(quillmote_flags INTERFACE -Werror)
endif()
if(QUILLMOTE_SANITIZE)
    target_compile_options(quillmote_flags INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
        -fno-sanitize-recover=undefined)
    target_link_options(quillmote_flags INTERFACE -fsanitize=address,undefined)
endif()
if(QUILLMOTE_FUZZ)
    # Coverage for libFuzzer in every object; only the fuzz targets link its driver. clang 14 fails to
    # emit a coroutine ("Cannot represent a difference across sections") when the coverage meets
    # UBSan's function-type check, so that one check is left out.
    target_compile_options(quillmote_flags INTERFACE -fsanitize=fuzzer-no-link -fno-sanitize=function)
endif()
