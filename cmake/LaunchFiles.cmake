# The desktop entry and the D-Bus service file carry the full path of the executable they start. Used
# when configuring (for the build tree's copies) and again by `cmake --install`, whose --prefix may differ.
set(QUILLMOTE_LAUNCH_TEMPLATES ${CMAKE_CURRENT_LIST_DIR}/../data)

function(quillmote_write_launch_files executable output_dir)
    # Inside double quotes these would need escapes that desktop entries, GLib and dbus-daemon read
    # differently; no install path needs them.
    if(executable MATCHES "[\"`$\\\\%\n]")
        message(FATAL_ERROR "The notifier cannot be started from \"${executable}\": a launcher's Exec line "
                            "cannot carry \", `, $, \\ or %. Choose another install prefix.")
    endif()
    if(executable MATCHES "[ \t'<>~|&;*?#()]")
        set(QUILLMOTE_EXEC "\"${executable}\"")
    else()
        set(QUILLMOTE_EXEC "${executable}")
    endif()
    foreach(name com.quillmote.Notifier.desktop com.quillmote.Notifier.service)
        configure_file(${QUILLMOTE_LAUNCH_TEMPLATES}/${name}.in ${output_dir}/${name} @ONLY)
    endforeach()
endfunction()

# The full path of a GNUInstallDirs directory under `prefix`.
function(quillmote_full_install_dir out dir prefix)
    if(IS_ABSOLUTE "${dir}")
        set(${out} "${dir}" PARENT_SCOPE)
    else()
        set(${out} "${prefix}/${dir}" PARENT_SCOPE)
    endif()
endfunction()
