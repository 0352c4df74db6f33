# The desktop entry and the D-Bus service file carry the full path of the executable they start. Used
# when configuring (for the build tree's copies) and again by `cmake --install`, whose --prefix may differ.
set(QUILLMOTE_LAUNCH_TEMPLATES ${CMAKE_CURRENT_LIST_DIR}/../data)

# Writes the desktop entry into `desktop_dir` and the service file into `service_dir`; answers their
# paths in `written`.
function(quillmote_write_launch_files executable desktop_dir service_dir written)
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
    configure_file(${QUILLMOTE_LAUNCH_TEMPLATES}/com.quillmote.Notifier.desktop.in
                   ${desktop_dir}/com.quillmote.Notifier.desktop @ONLY)
    configure_file(${QUILLMOTE_LAUNCH_TEMPLATES}/com.quillmote.Notifier.service.in
                   ${service_dir}/com.quillmote.Notifier.service @ONLY)
    set(${written} ${desktop_dir}/com.quillmote.Notifier.desktop ${service_dir}/com.quillmote.Notifier.service
        PARENT_SCOPE)
endfunction()

# The full path of a GNUInstallDirs directory under `prefix`.
function(quillmote_full_install_dir out dir prefix)
    if(IS_ABSOLUTE "${dir}")
        set(${out} "${dir}" PARENT_SCOPE)
    else()
        set(${out} "${prefix}/${dir}" PARENT_SCOPE)
    endif()
endfunction()
