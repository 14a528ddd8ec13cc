# Installs Kestavon for the user who runs it: the VST3 bundle where Linux hosts look for it, the
# Standalone app on the user's PATH, and the factory presets into the preset folder the plug-in
# reads. `cmake --install <build>` runs this script (scripts/build.sh does that after building);
# it also runs on its own:
#
#   cmake -DKESTAVON_FACTORY_PRESETS=resources/presets [-DKESTAVON_VST3_BUNDLE=.../Kestavon.vst3]
#         [-DKESTAVON_STANDALONE_APP=.../Standalone/Kestavon] -P scripts/install.cmake
#
# Destinations (each may be given with -D; a relative one lies under CMAKE_INSTALL_PREFIX, and
# DESTDIR is put in front of all of them for staged installs):
#   KESTAVON_VST3_INSTALL_DIR    default ~/.vst3
#   KESTAVON_APP_INSTALL_DIR     default ~/.local/bin (the app is installed as "kestavon")
#   KESTAVON_PRESET_INSTALL_DIR  default the plug-in's preset root: $KESTAVON_PRESET_ROOT if it is
#                                an absolute path, else $XDG_DATA_HOME/Dovrin/Kestavon, else
#                                ~/.local/share/Dovrin/Kestavon
#
# Factory presets (.kvfpreset) are added or updated; nothing else in the preset folder is touched:
# a user's own presets (.kvpreset) and folders stay, a user folder named like a factory folder
# takes the factory presets beside the user's, and nothing is ever deleted. Running it again
# changes nothing that is already up to date.

cmake_minimum_required(VERSION 3.22)

if(NOT KESTAVON_FACTORY_PRESETS OR NOT IS_DIRECTORY "${KESTAVON_FACTORY_PRESETS}")
    message(FATAL_ERROR "KESTAVON_FACTORY_PRESETS must name the folder of the factory presets")
endif()
get_filename_component(KESTAVON_FACTORY_PRESETS "${KESTAVON_FACTORY_PRESETS}" ABSOLUTE)

include("${CMAKE_CURRENT_LIST_DIR}/preset_root.cmake")

# A destination given as a path: relative ones lie under the install prefix; DESTDIR goes in front.
function(kestavon_destination out path)
    if(NOT IS_ABSOLUTE "${path}")
        if(NOT CMAKE_INSTALL_PREFIX)
            message(FATAL_ERROR "the relative destination ${path} needs CMAKE_INSTALL_PREFIX")
        endif()
        set(path "${CMAKE_INSTALL_PREFIX}/${path}")
    endif()
    set(${out} "$ENV{DESTDIR}${path}" PARENT_SCOPE)
endfunction()

# Puts a copy of `source` at `target` unless an equal file is there already. The copy is made
# beside the target and then renamed over it, so a reader (a host that has the plug-in loaded, an
# instance reading a preset) sees either the old file or the new one, never half of one.
function(kestavon_replace_file source target)
    if(EXISTS "${target}")
        file(SHA256 "${source}" new)
        file(SHA256 "${target}" old)
        if(new STREQUAL old)
            return()
        endif()
    endif()
    get_filename_component(folder "${target}" DIRECTORY)
    file(MAKE_DIRECTORY "${folder}")
    get_filename_component(name "${target}" NAME)
    set(partial "${folder}/.${name}.installing")
    file(COPY_FILE "${source}" "${partial}")
    file(RENAME "${partial}" "${target}")
endfunction()

# Adds or updates the factory presets under `root`, skipping (with a warning) any place where
# something of the user's stands in the way: a folder or link with a factory preset's name, or a
# file or link where a factory sub-folder belongs. The root itself may be a link.
function(kestavon_install_factory_presets source root)
    file(GLOB_RECURSE presets RELATIVE "${source}" LIST_DIRECTORIES false "${source}/*.kvfpreset")
    list(SORT presets)
    set(count 0)
    foreach(relative IN LISTS presets)
        set(target "${root}/${relative}")
        get_filename_component(folder "${target}" DIRECTORY)
        if(NOT folder STREQUAL root AND (IS_SYMLINK "${folder}" OR (EXISTS "${folder}" AND NOT IS_DIRECTORY "${folder}")))
            message(WARNING "Kestavon: ${folder} is not a plain folder; ${relative} is not installed")
            continue()
        endif()
        if(IS_SYMLINK "${target}" OR IS_DIRECTORY "${target}")
            message(WARNING "Kestavon: ${target} is in the way; ${relative} is not installed")
            continue()
        endif()
        kestavon_replace_file("${source}/${relative}" "${target}")
        math(EXPR count "${count} + 1")
    endforeach()
    message(STATUS "Factory presets: ${count} in ${root}")
endfunction()

if(KESTAVON_VST3_BUNDLE)
    if(NOT IS_DIRECTORY "${KESTAVON_VST3_BUNDLE}")
        message(FATAL_ERROR "no VST3 bundle at ${KESTAVON_VST3_BUNDLE}: build first")
    endif()
    if(NOT KESTAVON_VST3_INSTALL_DIR)
        kestavon_home(home)
        set(KESTAVON_VST3_INSTALL_DIR "${home}/.vst3")
    endif()
    kestavon_destination(vst3_dir "${KESTAVON_VST3_INSTALL_DIR}")
    get_filename_component(bundle_name "${KESTAVON_VST3_BUNDLE}" NAME)
    file(GLOB_RECURSE bundle_files RELATIVE "${KESTAVON_VST3_BUNDLE}" LIST_DIRECTORIES false "${KESTAVON_VST3_BUNDLE}/*")
    foreach(relative IN LISTS bundle_files)
        kestavon_replace_file("${KESTAVON_VST3_BUNDLE}/${relative}" "${vst3_dir}/${bundle_name}/${relative}")
    endforeach()
    message(STATUS "VST3: ${vst3_dir}/${bundle_name}")
endif()

if(KESTAVON_STANDALONE_APP)
    if(NOT EXISTS "${KESTAVON_STANDALONE_APP}" OR IS_DIRECTORY "${KESTAVON_STANDALONE_APP}")
        message(FATAL_ERROR "no Standalone app at ${KESTAVON_STANDALONE_APP}: build first")
    endif()
    if(NOT KESTAVON_APP_INSTALL_DIR)
        kestavon_home(home)
        set(KESTAVON_APP_INSTALL_DIR "${home}/.local/bin")
    endif()
    kestavon_destination(app_dir "${KESTAVON_APP_INSTALL_DIR}")
    kestavon_replace_file("${KESTAVON_STANDALONE_APP}" "${app_dir}/kestavon")
    message(STATUS "Standalone: ${app_dir}/kestavon")
endif()

if(NOT KESTAVON_PRESET_INSTALL_DIR)
    kestavon_default_preset_root(KESTAVON_PRESET_INSTALL_DIR)
endif()
kestavon_destination(preset_root "${KESTAVON_PRESET_INSTALL_DIR}")
kestavon_install_factory_presets("${KESTAVON_FACTORY_PRESETS}" "${preset_root}")
