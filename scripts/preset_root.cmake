# Where the plug-in looks for its preset folder on Linux, for the scripts that install into it and
# remove from it: $KESTAVON_PRESET_ROOT if it is an absolute path, else
# $XDG_DATA_HOME/Dovrin/Kestavon (when absolute), else ~/.local/share/Dovrin/Kestavon.

function(kestavon_home out)
    if(NOT "$ENV{HOME}" MATCHES "^/")
        message(FATAL_ERROR "HOME is not set to an absolute path; give the destinations with -D")
    endif()
    set(${out} "$ENV{HOME}" PARENT_SCOPE)
endfunction()

# `out` gets the preset root; `overridden` (when given) is set to whether KESTAVON_PRESET_ROOT
# chose it, rather than the default place inside a "Dovrin" folder.
function(kestavon_default_preset_root out)
    if("$ENV{KESTAVON_PRESET_ROOT}" MATCHES "^/")
        set(${out} "$ENV{KESTAVON_PRESET_ROOT}" PARENT_SCOPE)
        if(ARGC GREATER 1)
            set(${ARGV1} TRUE PARENT_SCOPE)
        endif()
        return()
    endif()
    if("$ENV{XDG_DATA_HOME}" MATCHES "^/")
        set(data_home "$ENV{XDG_DATA_HOME}")
    else()
        kestavon_home(home)
        set(data_home "${home}/.local/share")
    endif()
    set(${out} "${data_home}/Dovrin/Kestavon" PARENT_SCOPE)
    if(ARGC GREATER 1)
        set(${ARGV1} FALSE PARENT_SCOPE)
    endif()
endfunction()
