# Removes what `cmake --install` (scripts/install.cmake) put in place for the user who runs it:
#
#   cmake -P scripts/uninstall.cmake
#
# - the VST3 bundle ~/.vst3/Kestavon.vst3 and the Standalone app ~/.local/bin/kestavon;
# - the Standalone app's settings, ~/.config/Kestavon.settings;
# - every factory preset (.kvfpreset) in the preset folder (found as the plug-in and the installer
#   find it: KESTAVON_PRESET_ROOT, XDG_DATA_HOME, HOME), then the factory bank's folders, the
#   preset folder itself and the "Dovrin" folder around it, each only once it is empty.
#
# The user's own presets (.kvpreset) and folders stay, and so does every folder that holds them.
# Nothing is followed through a link. Running it again, or with nothing installed, does nothing
# and succeeds.

cmake_minimum_required(VERSION 3.22)

include("${CMAKE_CURRENT_LIST_DIR}/preset_root.cmake")
set(factory_bank "${CMAKE_CURRENT_LIST_DIR}/../resources/presets")

# rmdir removes a folder only while it is empty (and never through a link), so nothing that
# appears in it meanwhile can be lost.
function(kestavon_remove_if_empty folder)
    if(IS_DIRECTORY "${folder}" AND NOT IS_SYMLINK "${folder}")
        execute_process(COMMAND rmdir -- "${folder}" RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
        if(status EQUAL 0)
            message(STATUS "Removed the empty folder ${folder}")
        endif()
    endif()
endfunction()

kestavon_home(home)
foreach(installed IN ITEMS "${home}/.vst3/Kestavon.vst3" "${home}/.local/bin/kestavon" "${home}/.config/Kestavon.settings")
    if(EXISTS "${installed}" OR IS_SYMLINK "${installed}")
        file(REMOVE_RECURSE "${installed}")
        message(STATUS "Removed ${installed}")
    endif()
endforeach()

kestavon_default_preset_root(root overridden)
if(IS_DIRECTORY "${root}")
    # Factory presets and what a stopped install left half-copied beside them.
    file(GLOB_RECURSE factory LIST_DIRECTORIES false "${root}/*.kvfpreset" "${root}/.*.kvfpreset.installing")
    list(LENGTH factory count)
    if(factory)
        file(REMOVE ${factory})
    endif()
    message(STATUS "Factory presets removed: ${count} from ${root}")

    # The bank's own folders, deepest first, then the preset folder.
    file(GLOB_RECURSE bank_folders RELATIVE "${factory_bank}" LIST_DIRECTORIES true "${factory_bank}/*")
    list(SORT bank_folders ORDER DESCENDING)
    foreach(folder IN LISTS bank_folders)
        if(IS_DIRECTORY "${factory_bank}/${folder}")
            kestavon_remove_if_empty("${root}/${folder}")
        endif()
    endforeach()
    kestavon_remove_if_empty("${root}")
    if(NOT overridden)
        get_filename_component(maker "${root}" DIRECTORY)
        kestavon_remove_if_empty("${maker}")
    endif()
endif()
