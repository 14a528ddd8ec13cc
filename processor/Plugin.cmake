# The plug-in: processor and editor sources compiled with JUCE into the shared-code target
# "Kestavon", wrapped as VST3 and Standalone (and AU on Apple).

option(KESTAVON_STANDALONE "Build the Standalone app beside the VST3" ON)

set(KESTAVON_FORMATS VST3)
if(KESTAVON_STANDALONE)
    list(APPEND KESTAVON_FORMATS Standalone)
endif()
if(APPLE)
    list(APPEND KESTAVON_FORMATS AU)
endif()

juce_add_plugin(Kestavon
    PRODUCT_NAME "Kestavon"
    COMPANY_NAME "Dovrin, LLC"
    COMPANY_WEBSITE "https://dovrin.example"
    COMPANY_EMAIL "support@dovrin.example"
    BUNDLE_ID "com.dovrin.kestavon"
    VERSION 2.1
    PLUGIN_MANUFACTURER_CODE Qhvn
    PLUGIN_CODE Ksvn
    IS_SYNTH TRUE
    NEEDS_MIDI_INPUT TRUE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    VST3_CATEGORIES Instrument Synth
    AU_MAIN_TYPE kAudioUnitType_MusicDevice
    COPY_PLUGIN_AFTER_BUILD FALSE
    FORMATS ${KESTAVON_FORMATS})

juce_generate_juce_header(Kestavon)

# The VST3 module offers the host's process its entry points only: whatever else it holds (the
# standard library's template code among it, which keeps default visibility) stays local, so that
# nothing of one build binds to another build of the plug-in loaded beside it.
if(CMAKE_EXECUTABLE_FORMAT STREQUAL "ELF")
    set(kestavonVst3Exports ${CMAKE_CURRENT_LIST_DIR}/Vst3Exports.map)
    target_link_options(Kestavon_VST3 PRIVATE "LINKER:--version-script=${kestavonVst3Exports}")
    set_property(TARGET Kestavon_VST3 APPEND PROPERTY LINK_DEPENDS ${kestavonVst3Exports})
endif()
include(${CMAKE_CURRENT_LIST_DIR}/JucePatches.cmake)

target_sources(Kestavon PRIVATE
    processor/PluginProcessor.cpp
    processor/BlockProcessing.cpp
    processor/ParameterTable.cpp
    processor/PresetRoot.cpp
    processor/PresetLibrary.cpp
    processor/PresetFiles.cpp
    processor/PluginState.cpp
    processor/UntrustedXml.cpp
    processor/NumberText.cpp
    processor/ExternalText.cpp
    processor/FileReplacement.cpp
    editor/ColourTheme.cpp
    editor/LookAndFeel.cpp
    editor/controls/ControlSupport.cpp
    editor/controls/Knobs.cpp
    editor/controls/Levers.cpp
    editor/controls/MenuButtons.cpp
    editor/controls/SelectButton.cpp
    editor/presets/PresetListBox.cpp
    editor/presets/PresetDialog.cpp
    editor/presets/LoadDialog.cpp
    editor/presets/SaveNewDialog.cpp
    editor/SettingsOverlay.cpp
    editor/ScopeView.cpp
    editor/AboutScreen.cpp
    editor/ArchitectureSuffix.cpp
    editor/OverlayClosing.cpp
    editor/LfoControlRules.cpp
    editor/PluginEditor.cpp
    editor/ControlCatalogue.cpp
    editor/EditorLayout.cpp
    editor/EditorPainting.cpp
)

target_include_directories(Kestavon PUBLIC
    ${CMAKE_CURRENT_SOURCE_DIR}/processor
    ${CMAKE_CURRENT_SOURCE_DIR}/editor)

target_compile_definitions(Kestavon PUBLIC
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_USE_MP3AUDIOFORMAT=0
    JUCE_USE_LAME_AUDIO_FORMAT=0
    JUCE_USE_WINDOWS_MEDIA_FORMAT=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1)

# State blocks and preset files are parsed with expat (Debian: libexpat1-dev), built for
# untrusted input.
find_package(EXPAT 2.4 REQUIRED)

target_link_libraries(Kestavon
    PRIVATE
        juce::juce_audio_utils
        EXPAT::EXPAT
    PUBLIC
        KestavonEngine
        KestavonResources
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)
