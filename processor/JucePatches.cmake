# JUCE as installed, except for a few of its files that we compile as corrected copies. Each copy
# is made here at configure time from the installed file by checked replacements: each must find
# its text exactly as often as stated, or configuring stops, so that a JUCE update is noticed. A
# copy is written only when its text changes, so that configuring again rebuilds nothing. The
# code the copies call is ours: Vst3ClientGuards.h.

# Reads an installed JUCE source into <prefix>_text (with LF line ends; JUCE ships CRLF) and
# remembers its path in <prefix>_source.
function(kestavon_read_juce_source prefix path)
    if(NOT EXISTS "${path}")
        message(FATAL_ERROR "A JUCE source is not where JUCE 7.0.5 keeps it: ${path}")
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${path}")
    file(READ "${path}" text)
    string(REPLACE "\r\n" "\n" text "${text}")
    set(${prefix}_source "${path}" PARENT_SCOPE)
    set(${prefix}_text "${text}" PARENT_SCOPE)
endfunction()

# Replaces `old` by `new` in <prefix>_text once it has found `old` there exactly `expected_count`
# times.
function(kestavon_patch_juce prefix what expected_count old new)
    set(text "${${prefix}_text}")
    string(LENGTH "${text}" before)
    string(REPLACE "${old}" "" without "${text}")
    string(LENGTH "${without}" after)
    string(LENGTH "${old}" length)
    math(EXPR found "(${before} - ${after}) / ${length}")
    if(NOT found EQUAL expected_count)
        message(FATAL_ERROR "Patching JUCE (${what}): its text was found ${found} times, not ${expected_count}, in "
                            "${${prefix}_source}. JUCE has changed: check whether the fault is mended there, then "
                            "update processor/JucePatches.cmake.")
    endif()
    string(REPLACE "${old}" "${new}" patched "${text}")
    set(${prefix}_text "${patched}" PARENT_SCOPE)
endfunction()

function(kestavon_write_juce_copy path text)
    set(written "")
    if(EXISTS "${path}")
        file(READ "${path}" written)
    endif()
    if(NOT written STREQUAL text)
        file(WRITE "${path}" "${text}")
    endif()
endfunction()

#===================================================================================================
# Why: JUCE 7.0.5's VST3 client (JUCE's current sources too) lets a host crash the plug-in with a
# forged state trailer, with a block longer than the prepared size and with process calls that
# name buffers or data they do not give, and it stores a host's NaN in a parameter. The plug-in's
# VST3 compiles a corrected copy of that one file in place of the module's own.

get_target_property(kestavon_client_sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
set(kestavon_client_unity "${kestavon_client_sources}")
list(FILTER kestavon_client_unity INCLUDE REGEX "/juce_audio_plugin_client_VST3\\.cpp$")
get_filename_component(kestavon_client_dir "${kestavon_client_unity}" DIRECTORY)
kestavon_read_juce_source(kestavon_client "${kestavon_client_dir}/VST3/juce_VST3_Wrapper.cpp")

kestavon_patch_juce(kestavon_client "the guards" 1
[==[#include <juce_audio_processors/format_types/juce_VST3Common.h>
]==]
[==[#include <juce_audio_processors/format_types/juce_VST3Common.h>
#include "Vst3ClientGuards.h"
]==])

kestavon_patch_juce(kestavon_client "the private-data trailer" 1
[==[            if (magic == kJucePrivateDataIdentifier)
]==]
[==[            // A claimed size that does not fit inside the block means there is no trailer.
            uint64 claimedSize;
            std::memcpy (&claimedSize, buffer + ((size_t) size - jucePrivDataIdentifierSize - sizeof (uint64)), sizeof (uint64));
            claimedSize = ByteOrder::swapIfBigEndian (claimedSize);

            if (magic == kJucePrivateDataIdentifier
                && size >= jucePrivDataIdentifierSize + 2 * sizeof (uint64)
                && claimedSize <= size - jucePrivDataIdentifierSize - 2 * sizeof (uint64))
]==])

kestavon_patch_juce(kestavon_client "the private data" 1
[==[                auto privateData = ValueTree::readFromData (data, static_cast<size_t> (sizeInBytes));
                setBypassed (static_cast<bool> (privateData.getProperty ("Bypass", var (false))));
]==]
[==[                // Only the blocks that writeJucePrivateStateInformation writes are read: JUCE's
                // ValueTree reader trusts the counts in the data, and a few bytes can ask it for
                // gigabytes.
                for (const bool bypassed : { false, true })
                {
                    MemoryOutputStream written;
                    ValueTree privateData (kJucePrivateDataIdentifier);
                    privateData.setProperty ("Bypass", var (bypassed), nullptr);
                    privateData.writeToStream (written);

                    if (written.getDataSize() == (size_t) sizeInBytes
                        && std::memcmp (written.getData(), data, written.getDataSize()) == 0)
                        setBypassed (bypassed);
                }
]==])

kestavon_patch_juce(kestavon_client "controller values that are not numbers" 2
[==[        bool setNormalized (Vst::ParamValue v) override
        {
]==]
[==[        bool setNormalized (Vst::ParamValue v) override
        {
            if (! std::isfinite (v))  // a host value that is not a number changes nothing
                return false;

]==])

kestavon_patch_juce(kestavon_client "a set-up without room for a sample" 1
[==[        if (canProcessSampleSize (newSetup.symbolicSampleSize) != kResultTrue)
            return kResultFalse;
]==]
[==[        // A set-up without room for one sample is refused; the one in force stays.
        if (canProcessSampleSize (newSetup.symbolicSampleSize) != kResultTrue || newSetup.maxSamplesPerBlock <= 0)
            return kResultFalse;
]==])

kestavon_patch_juce(kestavon_client "the process call" 1
[==[    tresult PLUGIN_API process (Vst::ProcessData& data) override
    {
]==]
[==[    tresult PLUGIN_API process (Vst::ProcessData& data) override
    {
        return kestavon::vst3client::process (data, processSetup.maxSamplesPerBlock,
                                              processSetup.symbolicSampleSize == Vst::kSample64,
                                              [this] (Vst::ProcessData& piece) { return processWithinPreparedSize (piece); });
    }

    tresult processWithinPreparedSize (Vst::ProcessData& data)
    {
]==])

# The copy's relative includes ("../utility/...") resolve from the module's own folder.
set(kestavon_client_copy "${CMAKE_BINARY_DIR}/juce_vst3_client/juce_VST3_Wrapper.cpp")
kestavon_write_juce_copy("${kestavon_client_copy}" "${kestavon_client_text}")
list(TRANSFORM kestavon_client_sources REPLACE "^.*/juce_audio_plugin_client_VST3\\.cpp$" "${kestavon_client_copy}")
set_property(TARGET juce_audio_plugin_client_VST3 PROPERTY INTERFACE_SOURCES "${kestavon_client_sources}")
set_source_files_properties("${kestavon_client_copy}" PROPERTIES INCLUDE_DIRECTORIES "${kestavon_client_dir}/VST3")

