# Why: JUCE 7.0.5's VST3 client (JUCE's current sources too) lets a host crash the plug-in with a
# forged state trailer, with a block longer than the prepared size and with process calls that
# name buffers or data they do not give, and it stores a host's NaN in a parameter. We compile a
# corrected copy of that one file in place of the module's own, made here at configure time from
# the installed file by a few checked replacements: each must find its text exactly as often as
# stated, or configuring stops, so that a JUCE update is noticed. The rest of JUCE stays as
# installed; the code the copy calls is ours, in Vst3ClientGuards.h.

get_target_property(kestavon_client_sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
set(kestavon_client_unity "${kestavon_client_sources}")
list(FILTER kestavon_client_unity INCLUDE REGEX "/juce_audio_plugin_client_VST3\\.cpp$")
get_filename_component(kestavon_client_dir "${kestavon_client_unity}" DIRECTORY)
set(kestavon_client_wrapper "${kestavon_client_dir}/VST3/juce_VST3_Wrapper.cpp")
if(NOT EXISTS "${kestavon_client_wrapper}")
    message(FATAL_ERROR "JUCE's VST3 client source is not where JUCE 7.0.5 keeps it: ${kestavon_client_wrapper}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${kestavon_client_wrapper}")
file(READ "${kestavon_client_wrapper}" kestavon_client_text)
string(REPLACE "\r\n" "\n" kestavon_client_text "${kestavon_client_text}") # JUCE ships it with CRLF

function(kestavon_patch_client what expected_count old new)
    string(LENGTH "${kestavon_client_text}" before)
    string(REPLACE "${old}" "" without "${kestavon_client_text}")
    string(LENGTH "${without}" after)
    string(LENGTH "${old}" length)
    math(EXPR found "(${before} - ${after}) / ${length}")
    if(NOT found EQUAL expected_count)
        message(FATAL_ERROR "Patching JUCE's VST3 client (${what}): its text was found ${found} times, not "
                            "${expected_count}, in ${kestavon_client_wrapper}. JUCE has changed: check whether "
                            "the fault is mended there, then update processor/Vst3ClientPatch.cmake.")
    endif()
    string(REPLACE "${old}" "${new}" patched "${kestavon_client_text}")
    set(kestavon_client_text "${patched}" PARENT_SCOPE)
endfunction()

kestavon_patch_client("the guards" 1
[==[#include <juce_audio_processors/format_types/juce_VST3Common.h>
]==]
[==[#include <juce_audio_processors/format_types/juce_VST3Common.h>
#include "Vst3ClientGuards.h"
]==])

kestavon_patch_client("the private-data trailer" 1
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

kestavon_patch_client("the private data" 1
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

kestavon_patch_client("controller values that are not numbers" 2
[==[        bool setNormalized (Vst::ParamValue v) override
        {
]==]
[==[        bool setNormalized (Vst::ParamValue v) override
        {
            if (! std::isfinite (v))  // a host value that is not a number changes nothing
                return false;

]==])

kestavon_patch_client("a set-up without room for a sample" 1
[==[        if (canProcessSampleSize (newSetup.symbolicSampleSize) != kResultTrue)
            return kResultFalse;
]==]
[==[        // A set-up without room for one sample is refused; the one in force stays.
        if (canProcessSampleSize (newSetup.symbolicSampleSize) != kResultTrue || newSetup.maxSamplesPerBlock <= 0)
            return kResultFalse;
]==])

kestavon_patch_client("the process call" 1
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

# Written only when it changes, so that configuring again rebuilds nothing. The copy's relative
# includes ("../utility/...") resolve from the module's own folder.
set(kestavon_client_copy "${CMAKE_BINARY_DIR}/juce_vst3_client/juce_VST3_Wrapper.cpp")
set(kestavon_client_old "")
if(EXISTS "${kestavon_client_copy}")
    file(READ "${kestavon_client_copy}" kestavon_client_old)
endif()
if(NOT kestavon_client_old STREQUAL kestavon_client_text)
    file(WRITE "${kestavon_client_copy}" "${kestavon_client_text}")
endif()
list(TRANSFORM kestavon_client_sources REPLACE "^.*/juce_audio_plugin_client_VST3\\.cpp$" "${kestavon_client_copy}")
set_property(TARGET juce_audio_plugin_client_VST3 PROPERTY INTERFACE_SOURCES "${kestavon_client_sources}")
set_source_files_properties("${kestavon_client_copy}" PROPERTIES INCLUDE_DIRECTORIES "${kestavon_client_dir}/VST3")
