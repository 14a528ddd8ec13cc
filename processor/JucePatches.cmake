# JUCE as installed, except for a few of its files that we compile as corrected copies. Each copy
# is made here at configure time from the installed file by checked replacements: each must find
# its text exactly as often as stated, or configuring stops, so that a JUCE update is noticed. A
# copy is written only when its text changes, so that configuring again rebuilds nothing. The
# code the copies call is ours: Vst3ClientGuards.h and WellFormedUtf8.h.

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

# The folder of a JUCE module, into <out>.
function(kestavon_juce_module_dir out module)
    get_target_property(modules ${module} INTERFACE_JUCE_MODULE_PATH)
    set(${out} "${modules}/${module}" PARENT_SCOPE)
endfunction()

# Has every target that compiles `module` compile a copy of its unity file instead, which includes
# each file named after `copies` (paths inside the module's folder) from `copies`, where its
# corrected copy is written under its own name; all other includes still resolve from the
# module's folder. Apple builds compile the module's .mm, which only includes the .cpp.
function(kestavon_compile_juce_module_with_copies module copies)
    get_target_property(sources ${module} INTERFACE_SOURCES)
    if(NOT sources MATCHES "/${module}\\.(cpp|mm)(;|$)")
        message(FATAL_ERROR "${module} is not compiled from its unity file as in JUCE 7.0.5: ${sources}")
    endif()
    kestavon_juce_module_dir(dir ${module})
    kestavon_read_juce_source(unity "${dir}/${module}.cpp")
    string(REGEX REPLACE "(\n[ \t]*#[ \t]*include[ \t]+\")" "\\1${dir}/" unity_text "${unity_text}")
    foreach(corrected IN LISTS ARGN)
        get_filename_component(name "${corrected}" NAME)
        kestavon_patch_juce(unity "the corrected ${name}" 1
            "#include \"${dir}/${corrected}\"\n" "#include \"${copies}/${name}\"\n")
    endforeach()
    kestavon_write_juce_copy("${copies}/${module}.cpp" "${unity_text}")
    kestavon_write_juce_copy("${copies}/${module}.mm" "#include \"${copies}/${module}.cpp\"\n")
    list(TRANSFORM sources REPLACE "^.*/${module}\\.cpp$" "${copies}/${module}.cpp")
    list(TRANSFORM sources REPLACE "^.*/${module}\\.mm$" "${copies}/${module}.mm")
    set_property(TARGET ${module} PROPERTY INTERFACE_SOURCES "${sources}")
endfunction()

#===================================================================================================
# Why: JUCE 7.0.5's VST3 client, and the parts of the VST3 SDK it compiles in, let a host crash the
# plug-in or take it into undefined behaviour with a forged state trailer (JUCE's current sources
# too), a block longer than the prepared size, process calls that name buffers, channels or sample
# sizes they do not give, a state stream that claims more than it gave, a message that names a
# controller at any address or another instance's, parameter, controller, class and unit lookups
# outside their tables, bus arrangements for buses that do not exist, values beyond 0..1, value
# texts that do not fit or do not parse, texts in attribute lists that come without their end, and
# a window size or display scale that no display has. It also loses a state given in pieces, reads
# a host's lists once for each piece of a long block, grows its MIDI buffer on the audio thread,
# stores a host's NaN in a parameter and leaves notes sounding that the host can no longer release.
# The plug-in's VST3 compiles a corrected copy of that one file in place of the module's own.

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

kestavon_patch_juce(kestavon_client "a set-up without room for a sample, or for gigabytes" 1
[==[        if (canProcessSampleSize (newSetup.symbolicSampleSize) != kResultTrue)
            return kResultFalse;

        processSetup = newSetup;
]==]
[==[        // A set-up without room for one sample is refused; the one in force stays.
        if (canProcessSampleSize (newSetup.symbolicSampleSize) != kResultTrue || newSetup.maxSamplesPerBlock <= 0)
            return kResultFalse;

        // The wrapper sizes its buffers for the largest block: beyond the bound, blocks play in
        // pieces (process below) rather than asking for gigabytes here.
        processSetup = newSetup;
        processSetup.maxSamplesPerBlock = std::min (processSetup.maxSamplesPerBlock,
                                                    kestavon::vst3client::largestPreparedBlock);
]==])

kestavon_patch_juce(kestavon_client "room for a dense block of events" 1
[==[        midiBuffer.ensureSize (2048);
]==]
[==[        // Room made here, off the audio thread: a block's events beyond it would grow the
        // buffer while processing.
        midiBuffer.ensureSize (kestavon::vst3client::midiBufferBytes);
]==])

kestavon_patch_juce(kestavon_client "parameter and controller lookups outside their tables" 1
[==[    //==============================================================================
    tresult PLUGIN_API getMidiControllerAssignment ([[maybe_unused]] Steinberg::int32 busIndex,
                                                    [[maybe_unused]] Steinberg::int16 channel,
                                                    [[maybe_unused]] Vst::CtrlNumber midiControllerNumber,
                                                    [[maybe_unused]] Vst::ParamID& resultID) override
    {
       #if JUCE_VST3_EMULATE_MIDI_CC_WITH_PARAMETERS
        resultID = midiControllerToParameter[channel][midiControllerNumber];
]==]
[==[    // The SDK's controller finds a parameter by index with at(): an index outside the list would
    // throw into the host.
    tresult PLUGIN_API getParameterInfo (Steinberg::int32 paramIndex, Vst::ParameterInfo& info) override
    {
        if (! isPositiveAndBelow (paramIndex, parameters.getParameterCount()))
            return kInvalidArgument;

        return Vst::EditController::getParameterInfo (paramIndex, info);
    }

    // Values from the host limited to 0..1, and not a number refused, before JUCE turns them into
    // integers (the program number) with casts undefined beyond their range; texts only for
    // values that are numbers, and values from text only when they are numbers in 0..1.
    tresult PLUGIN_API setParamNormalized (Vst::ParamID tag, Vst::ParamValue value) override
    {
        if (! kestavon::vst3client::takeNormalised (value))
            return kResultFalse;

        return Vst::EditController::setParamNormalized (tag, value);
    }

    tresult PLUGIN_API getParamStringByValue (Vst::ParamID tag, Vst::ParamValue value, Vst::String128 text) override
    {
        if (text == nullptr)
            return kInvalidArgument;

        if (! kestavon::vst3client::takeNormalised (value))
        {
            text[0] = 0;
            return kResultFalse;
        }

        return Vst::EditController::getParamStringByValue (tag, value, text);
    }

    tresult PLUGIN_API getParamValueByString (Vst::ParamID tag, Vst::TChar* text, Vst::ParamValue& value) override
    {
        if (text == nullptr)
            return kResultFalse;

        // JUCE reads a parameter's text from its front as a float or an int, with conversions
        // undefined for "nan", "1e300" or twenty digits: such a number is refused first.
        const auto number = Param::getStringFromVstTChars (text).getDoubleValue();
        Vst::ParamValue read = 0;

        if (! std::isfinite (number) || std::abs (number) > 1.0e9
            || Vst::EditController::getParamValueByString (tag, text, read) != kResultTrue
            || ! (read >= 0.0 && read <= 1.0))
            return kResultFalse;

        value = read;
        return kResultTrue;
    }

    Vst::ParamValue PLUGIN_API normalizedParamToPlain (Vst::ParamID tag, Vst::ParamValue value) override
    {
        return kestavon::vst3client::takeNormalised (value) ? Vst::EditController::normalizedParamToPlain (tag, value) : value;
    }

    // A component of this module introduces itself through the controller's connection when the
    // host keeps the two apart; the controller remembers it and answers with its own address.
    // The SDK's handling of any other message (a text for a log the wrapper ignores) copied the
    // host's text into a buffer that it then read past the end of: no other message is read.
    tresult PLUGIN_API notify (Vst::IMessage* message) override
    {
        auto* attributes = message != nullptr ? message->getAttributes() : nullptr;
        Steinberg::int64 component = 0;

        if (attributes == nullptr || attributes->getInt (kestavon::vst3client::componentMessage, component) != kResultTrue)
            return kResultFalse;

        liveController.heardFrom ((const void*) (pointer_sized_int) component);

        if (audioProcessor == nullptr)
            sendIntMessage ("JuceVST3EditController", (Steinberg::int64) (pointer_sized_int) this);

        return kResultTrue;
    }

    //==============================================================================
    tresult PLUGIN_API getMidiControllerAssignment ([[maybe_unused]] Steinberg::int32 busIndex,
                                                    [[maybe_unused]] Steinberg::int16 channel,
                                                    [[maybe_unused]] Vst::CtrlNumber midiControllerNumber,
                                                    [[maybe_unused]] Vst::ParamID& resultID) override
    {
       #if JUCE_VST3_EMULATE_MIDI_CC_WITH_PARAMETERS
        // A channel or controller number outside the table has no parameter.
        if (! isPositiveAndBelow ((int) channel, (int) numMIDIChannels)
            || ! isPositiveAndBelow ((int) midiControllerNumber, (int) Vst::kCountCtrlNumber))
            return kResultFalse;

        resultID = midiControllerToParameter[channel][midiControllerNumber];
]==])

kestavon_patch_juce(kestavon_client "a display scale no display has" 1
[==[            applyScaleFactor (scaleFactor.withHost (scaleToApply));

            return kResultTrue;
]==]
[==[            // The window's size and its images follow the scale: a huge or infinite one crashed
            // painting. A factor no display has is refused, and the one in use stays.
            if (! kestavon::vst3client::isDisplayScale (scaleToApply))
                return kResultFalse;

            applyScaleFactor (scaleFactor.withHost (scaleToApply));

            return kResultTrue;
]==])

kestavon_patch_juce(kestavon_client "a window size beyond the editor's limits" 1
[==[                rect = convertFromHostBounds (*newSize);
]==]
[==[                // The window takes a size within the editor's limits, as checkSizeConstraint
                // answers it: a host that did not ask first made windows of any size (100000
                // pixels square crashed painting; the largest hung). Before the editor exists
                // there is nothing to ask, and the size is not used.
                ViewRect constrained { 0, 0, kestavon::vst3client::extent (newSize->left, newSize->right),
                                       kestavon::vst3client::extent (newSize->top, newSize->bottom) };
                if (component != nullptr)
                    checkSizeConstraint (&constrained);
                rect = convertFromHostBounds (constrained);
]==])

kestavon_patch_juce(kestavon_client "controllers that announce themselves" 1
[==[        blueCatPatchwork |= isBlueCatHost (host);
    }

    //==============================================================================
    static const FUID iid;
]==]
[==[        blueCatPatchwork |= isBlueCatHost (host);
    }

    // On the list of this module's live controllers for as long as it lives.
    kestavon::vst3client::LiveController liveController { this };

    //==============================================================================
    static const FUID iid;
]==])

kestavon_patch_juce(kestavon_client "a component kept apart from its controller" 1
[==[        if (other != nullptr && juceVST3EditController == nullptr)
            juceVST3EditController.loadFrom (other);

        return kResultTrue;
]==]
[==[        if (other != nullptr && juceVST3EditController == nullptr)
        {
            juceVST3EditController.loadFrom (other);

            // Kept apart from its controller by the host: it introduces itself through the
            // connection, so that its own controller's address can be told from any other.
            if (juceVST3EditController == nullptr)
                kestavon::vst3client::sendAddress (host, other, kestavon::vst3client::componentMessage, this);
        }

        return kResultTrue;
]==])

kestavon_patch_juce(kestavon_client "a controller address from a message" 1
[==[            if (message->getAttributes()->getInt ("JuceVST3EditController", value) == kResultTrue)
]==]
[==[            // The address comes in a message any host or plug-in can send: it is taken only from
            // a live controller of this module that this component has introduced itself to.
            auto* attributes = message->getAttributes();

            if (attributes != nullptr && attributes->getInt ("JuceVST3EditController", value) == kResultTrue
                && kestavon::vst3client::LiveController::isPaired ((const void*) (pointer_sized_int) value, this))
]==])

kestavon_patch_juce(kestavon_client "a state stream read in pieces" 1
[==[            for (len = 0; bytesRead > 0 && len < static_cast<int> (block.getSize()); len += bytesRead)
                if (state->read (block.getData(), static_cast<int32> (block.getSize()), &bytesRead) != kResultOk)
                    break;
]==]
[==[            // Each read goes on where the last one ended (a stream may give its bytes in pieces).
            // A stream that claims to have given more than it was asked for has not given what it
            // claims, and nothing of it is read.
            for (len = 0; bytesRead > 0 && len < static_cast<int> (block.getSize()); len += bytesRead)
            {
                const auto wanted = static_cast<int32> (block.getSize()) - len;

                if (state->read (addBytesToPointer (block.getData(), len), wanted, &bytesRead) != kResultOk)
                    break;

                if (bytesRead > wanted)
                    return false;

                bytesRead = jmax ((int32) 0, bytesRead);
            }
]==])

kestavon_patch_juce(kestavon_client "a state stream that claims more than it gave" 1
[==[                if (bytesRead <= 0 || (status != kResultTrue && ! getHostType().isWavelab()))
                    break;

                allData.write (buffer, static_cast<size_t> (bytesRead));
]==]
[==[                if (bytesRead <= 0 || (status != kResultTrue && ! getHostType().isWavelab()))
                    break;

                // A stream that claims to have given more than the buffer holds has not given what
                // it claims, and nothing of it is read; no more in all than the sized read above
                // would take.
                if (bytesRead > (Steinberg::int32) bytesPerBlock)
                    return false;

                allData.write (buffer, static_cast<size_t> (bytesRead));

                if (allData.getDataSize() >= 1024 * 1024 * 100)
                    return false;
]==])

kestavon_patch_juce(kestavon_client "the process call" 1
[==[    tresult PLUGIN_API process (Vst::ProcessData& data) override
    {
]==]
[==[    // What the guard keeps from piece to piece of a long block (allocated with the component).
    kestavon::vst3client::ProcessGuard processGuard;

    tresult PLUGIN_API process (Vst::ProcessData& data) override
    {
        return processGuard.process (data, processSetup.maxSamplesPerBlock, processSetup.symbolicSampleSize,
                                     [this] (Vst::ProcessData& piece) { return processWithinPreparedSize (piece); });
    }

    tresult processWithinPreparedSize (Vst::ProcessData& data)
    {
]==])

kestavon_patch_juce(kestavon_client "state buffers that a stream does not fill" 1
[==[            MemoryBlock block (static_cast<size_t> (size));
]==]
[==[            // Zeroed: a stream may claim bytes it never wrote, and what it did not write is
            // read as nothing rather than as whatever the memory held.
            MemoryBlock block (static_cast<size_t> (size), true);
]==])

kestavon_patch_juce(kestavon_client "state pieces that a stream does not fill" 1
[==[            HeapBlock<char> buffer (bytesPerBlock);
]==]
[==[            HeapBlock<char> buffer (bytesPerBlock, true); // (zeroed, as the block above)
]==])

kestavon_patch_juce(kestavon_client "controller parameters' texts" 1
[==[                parameters.addParameter (new Vst::Parameter (toString ("MIDI CC " + String (c) + "|" + String (i)),
]==]
[==[                parameters.addParameter (new kestavon::vst3client::ControllerParameter (toString ("MIDI CC " + String (c) + "|" + String (i)),
]==])

kestavon_patch_juce(kestavon_client "a channel name that comes without its end" 1
[==[                    Vst::String128 channelName;
                    if (list->getString (Vst::ChannelContext::kChannelNameKey, channelName, sizeof (channelName)) == kResultTrue)
]==]
[==[                    // The name ends inside the buffer whatever the list copies into it: a list may
                    // fill all of it with a longer name and leave out its end.
                    Vst::String128 channelName {};
                    if (list->getString (Vst::ChannelContext::kChannelNameKey, channelName, sizeof (channelName) - sizeof (Vst::TChar)) == kResultTrue)
]==])

kestavon_patch_juce(kestavon_client "a unit index outside the list" 1
[==[        if (auto* group = parameterGroups[unitIndex - 1])
]==]
[==[        if (auto* group = unitIndex > 0 ? parameterGroups[unitIndex - 1] : nullptr)
]==])

kestavon_patch_juce(kestavon_client "a rectangle far from the origin" 1
[==[        tresult PLUGIN_API checkSizeConstraint (ViewRect* rectToCheck) override
        {
            if (rectToCheck != nullptr && component != nullptr)
            {
]==]
[==[        tresult PLUGIN_API checkSizeConstraint (ViewRect* rectToCheck) override
        {
            if (rectToCheck != nullptr && component != nullptr)
            {
                // Coordinates near the ends of their range overflowed the sums below.
                *rectToCheck = kestavon::vst3client::withinReach (*rectToCheck);

]==])

kestavon_patch_juce(kestavon_client "bus arrangements for buses that do not exist" 1
[==[        if (numIns > numInputBuses || numOuts > numOutputBuses)
            return false;
]==]
[==[        // Buses that do not exist (answered with success, as false), counts without their
        // arrangements, and speakers the SDK does not define (which JUCE turned into channel types
        // it does not have) are refused.
        const auto given = [] (const Vst::SpeakerArrangement* arrangements, Steinberg::int32 count)
        {
            return count == 0 || (arrangements != nullptr
                                  && std::all_of (arrangements, arrangements + count, kestavon::vst3client::namesKnownSpeakers));
        };

        if (numIns < 0 || numOuts < 0 || numIns > numInputBuses || numOuts > numOutputBuses
            || ! given (inputs, numIns) || ! given (outputs, numOuts))
            return kResultFalse;
]==])

kestavon_patch_juce(kestavon_client "notes left sounding when the event bus goes" 1
[==[        // The host is misbehaving! The plugin must be deactivated before setting new arrangements.
        jassert (! active);

        if (type == Vst::kEvent)
        {
           #if JucePlugin_WantsMidiInput
            if (index == 0 && dir == Vst::kInput)
            {
                isMidiInputBusEnabled = (state != 0);
                return kResultTrue;
            }
           #endif
]==]
[==[        if (type == Vst::kEvent)
        {
           #if JucePlugin_WantsMidiInput
            if (index == 0 && dir == Vst::kInput)
            {
                // Notes the host can no longer release end now, or they would hang. Hosts switch
                // this bus while the plug-in is active too, and that is met here.
                isMidiInputBusEnabled = (state != 0);

                if (state == 0)
                    getPluginInstance().reset();

                return kResultTrue;
            }
           #endif
]==])

kestavon_patch_juce(kestavon_client "audio buses switched while active" 1
[==[        if (type == Vst::kAudio)
        {
            const auto numInputBuses  = getNumAudioBuses (true);
]==]
[==[        if (type == Vst::kAudio)
        {
            // The host is misbehaving! The plugin must be deactivated before setting new arrangements.
            jassert (! active);

            const auto numInputBuses  = getNumAudioBuses (true);
]==])

kestavon_patch_juce(kestavon_client "class indices outside the factory's table" 1
[==[            zerostruct (*info);

            if (auto& entry = classes[(size_t) index])
]==]
[==[            zerostruct (*info);

            if (! isPositiveAndBelow (index, (Steinberg::int32) classes.size()))
                return kInvalidArgument;

            if (auto& entry = classes[(size_t) index])
]==])

kestavon_patch_juce(kestavon_client "unicode class indices outside the factory's table" 1
[==[        if (info != nullptr)
        {
            if (auto& entry = classes[(size_t) index])
]==]
[==[        if (info != nullptr && isPositiveAndBelow (index, (Steinberg::int32) classes.size()))
        {
            if (auto& entry = classes[(size_t) index])
]==])

kestavon_patch_juce(kestavon_client "an instance asked for without its ids or its result" 1
[==[        *obj = nullptr;

        TUID tuid;
        memcpy (tuid, sourceIid, sizeof (TUID));
]==]
[==[        // Nothing the host does not give is read or written.
        if (obj == nullptr)
            return kInvalidArgument;

        *obj = nullptr;

        if (cid == nullptr || sourceIid == nullptr)
            return kInvalidArgument;

        TUID tuid;
        memcpy (tuid, sourceIid, sizeof (TUID));
]==])

# The copy's relative includes ("../utility/...") resolve from the module's own folder.
set(kestavon_client_copy "${CMAKE_BINARY_DIR}/juce_vst3_client/juce_VST3_Wrapper.cpp")
kestavon_write_juce_copy("${kestavon_client_copy}" "${kestavon_client_text}")
list(TRANSFORM kestavon_client_sources REPLACE "^.*/juce_audio_plugin_client_VST3\\.cpp$" "${kestavon_client_copy}")
set_property(TARGET juce_audio_plugin_client_VST3 PROPERTY INTERFACE_SOURCES "${kestavon_client_sources}")
set_source_files_properties("${kestavon_client_copy}" PROPERTIES INCLUDE_DIRECTORIES "${kestavon_client_dir}/VST3")

#===================================================================================================
# Why: JUCE 7.0.5 sizes a String's copy of UTF-8 text by decoding it and then copies the raw bytes,
# so bytes that are not well-formed UTF-8 (a stray continuation byte, an overlong zero, a sequence
# cut short) write past the end of the buffer; names read from a folder (as JUCE's scan of the
# user's font folders reads them) and environment variables arrive that way. Other ways in (a
# range of bytes, as the X11 clipboard's text, or bytes appended to a String) kept such bytes as
# they were, and later steps through the text (String::paddedLeft, for one) read past its end.
# Every target that compiles juce_core (the plug-in, the render tool, the tests, the host test
# program) compiles a copy of its unity file that takes a corrected copy of juce_String.cpp: there,
# every String made of UTF-8 bytes, and every append of UTF-8 bytes, takes their well-formed copy
# (WellFormedUtf8.h), with U+FFFD in place of each ill-formed part. Well-formed text is checked
# while it is copied, in one pass.

get_target_property(kestavon_core_sources juce_core INTERFACE_SOURCES)
set(kestavon_core_unity "${kestavon_core_sources}")
list(FILTER kestavon_core_unity INCLUDE REGEX "/juce_core\\.(cpp|mm)$")
if(NOT kestavon_core_unity)
    message(FATAL_ERROR "juce_core is not compiled from its unity file as in JUCE 7.0.5: ${kestavon_core_sources}")
endif()
list(GET kestavon_core_unity 0 kestavon_core_unity)
get_filename_component(kestavon_core_dir "${kestavon_core_unity}" DIRECTORY)
set(kestavon_core_copies "${CMAKE_BINARY_DIR}/juce_core_text")

kestavon_read_juce_source(kestavon_string "${kestavon_core_dir}/text/juce_String.cpp")

kestavon_patch_juce(kestavon_string "one pass sizes and writes a String of UTF-8 bytes" 1
[==[    template <class CharPointer>
    static CharPointerType createFromCharPointer (const CharPointer text)
    {
]==]
[==[    // A String made of UTF-8 bytes takes their well-formed copy, with U+FFFD in place of each
    // ill-formed part. A String's own text (an unpaired surrogate of UTF-16 text included) copies
    // unchanged.
    static_assert (std::is_same<CharPointerType, CharPointer_UTF8>::value, "Strings hold UTF-8 here");

    static CharPointerType createFromUtf8 (const char* text, const char* end,
                                           size_t maxChars = kestavon::utf8::Text::unlimited)
    {
        if (text == nullptr)
            return CharPointerType (emptyString.text);

        if (maxChars == kestavon::utf8::Text::unlimited)
        {
            // Well-formed text is checked while it is copied into a copy of its size.
            const auto size = end != nullptr ? (size_t) jmax ((std::ptrdiff_t) 0, end - text) : std::strlen (text);

            if (size == 0)
                return CharPointerType (emptyString.text);

            auto dest = createUninitialisedBytes (size + 1);
            const auto copied = kestavon::utf8::copyWellFormedPrefix (text, size, true, dest.getAddress());

            if (copied == size)
            {
                dest.getAddress()[size] = 0;
                return dest;
            }

            release (bufferFromText (dest));
            return createFromUtf8Rest (text, copied, { text + copied, text + size, maxChars, true });
        }

        return createFromUtf8Rest (text, 0, { text, end, maxChars, true });
    }

    // The well-formed copy of the first `copied` bytes of `text`, which are well-formed, and then
    // of `rest`, measured first.
    static CharPointerType createFromUtf8Rest (const char* text, size_t copied, const kestavon::utf8::Text& rest)
    {
        const auto restSize = kestavon::utf8::wellFormedCopySize (rest);

        if (copied + restSize.bytes == 0)
            return CharPointerType (emptyString.text);

        auto dest = createUninitialisedBytes (copied + restSize.bytes + 1);
        memcpy (dest.getAddress(), text, copied);
        kestavon::utf8::writeWellFormedCopy (rest, restSize, dest.getAddress() + copied);
        dest.getAddress()[copied + restSize.bytes] = 0;
        return dest;
    }

    static CharPointerType createFromCharPointer (const CharPointer_UTF8 text)
    {
        return createFromUtf8 (text, nullptr);
    }

    static CharPointerType createFromCharPointer (const CharPointer_UTF8 text, size_t maxChars)
    {
        return createFromUtf8 (text, nullptr, maxChars);
    }

    template <class CharPointer>
    static CharPointerType createFromCharPointer (const CharPointer text)
    {
]==])

kestavon_patch_juce(kestavon_string "a String of a range of UTF-8 bytes" 1
[==[    static CharPointerType createFromCharPointer (const CharPointerType start, const CharPointerType end)
    {
        if (start.getAddress() == nullptr || start.isEmpty())
            return CharPointerType (emptyString.text);

        auto numBytes = (size_t) (reinterpret_cast<const char*> (end.getAddress())
                                   - reinterpret_cast<const char*> (start.getAddress()));
        auto dest = createUninitialisedBytes (numBytes + sizeof (CharType));
        memcpy (dest.getAddress(), start, numBytes);
        dest.getAddress()[numBytes / sizeof (CharType)] = 0;
        return dest;
    }
]==]
[==[    static CharPointerType createFromCharPointer (const CharPointerType start, const CharPointerType end)
    {
        return createFromUtf8 (start, end);
    }
]==])

kestavon_patch_juce(kestavon_string "a String of a std::string" 1
[==[String::String (const std::string& s) : text (StringHolderUtils::createFromFixedLength (s.data(), s.size())) {}
]==]
[==[String::String (const std::string& s) : text (StringHolderUtils::createFromUtf8 (s.data(), s.data() + s.size())) {}
]==])

kestavon_patch_juce(kestavon_string "appending UTF-8 bytes" 1
[==[void String::appendCharPointer (const CharPointerType textToAppend)
{
    appendCharPointer (textToAppend, textToAppend.findTerminatingNull());
}

void String::appendCharPointer (const CharPointerType startOfTextToAppend,
                                const CharPointerType endOfTextToAppend)
{
    jassert (startOfTextToAppend.getAddress() != nullptr && endOfTextToAppend.getAddress() != nullptr);

    auto extraBytesNeeded = getAddressDifference (endOfTextToAppend.getAddress(),
                                                  startOfTextToAppend.getAddress());
    jassert (extraBytesNeeded >= 0);

    if (extraBytesNeeded > 0)
    {
        auto byteOffsetOfNull = getByteOffsetOfEnd();
        preallocateBytes ((size_t) extraBytesNeeded + byteOffsetOfNull);

        auto* newStringStart = addBytesToPointer (text.getAddress(), (int) byteOffsetOfNull);
        memcpy (newStringStart, startOfTextToAppend.getAddress(), (size_t) extraBytesNeeded);
        CharPointerType (addBytesToPointer (newStringStart, extraBytesNeeded)).writeNull();
    }
}
]==]
[==[void String::appendCharPointer (const CharPointerType textToAppend)
{
    if (textToAppend.getAddress() != nullptr)
        appendCharPointer (textToAppend, CharPointerType (textToAppend.getAddress() + std::strlen (textToAppend.getAddress())));
}

// Bytes from anywhere are appended as the well-formed copy that a String made of them holds;
// well-formed text is checked while it is copied into place.
void String::appendCharPointer (const CharPointerType startOfTextToAppend,
                                const CharPointerType endOfTextToAppend)
{
    jassert (startOfTextToAppend.getAddress() != nullptr && endOfTextToAppend.getAddress() != nullptr);

    const char* const bytes = startOfTextToAppend.getAddress();
    const auto difference = endOfTextToAppend.getAddress() - bytes;
    jassert (difference >= 0);

    if (bytes == nullptr || difference <= 0)
        return;

    const auto size = (size_t) difference;
    const auto byteOffsetOfNull = getByteOffsetOfEnd();
    preallocateBytes (byteOffsetOfNull + size);
    const auto copied = kestavon::utf8::copyWellFormedPrefix (bytes, size, true, text.getAddress() + byteOffsetOfNull);

    if (copied == size)
    {
        text.getAddress()[byteOffsetOfNull + size] = 0;
        return;
    }

    const kestavon::utf8::Text rest { bytes + copied, bytes + size, kestavon::utf8::Text::unlimited, true };
    const auto restSize = kestavon::utf8::wellFormedCopySize (rest);
    preallocateBytes (byteOffsetOfNull + copied + restSize.bytes);
    kestavon::utf8::writeWellFormedCopy (rest, restSize, text.getAddress() + byteOffsetOfNull + copied);
    text.getAddress()[byteOffsetOfNull + copied + restSize.bytes] = 0;
}
]==])

kestavon_patch_juce(kestavon_string "appending a String" 1
[==[    if (this == &other)
        return operator+= (String (*this));

    appendCharPointer (other.text);
    return *this;
]==]
[==[    if (this == &other)
        return operator+= (String (*this));

    // A String's own text is appended as it stands: it is the well-formed copy already.
    if (const auto bytes = other.getByteOffsetOfEnd(); bytes > 0)
    {
        const auto byteOffsetOfNull = getByteOffsetOfEnd();
        preallocateBytes (byteOffsetOfNull + bytes);
        memcpy (text.getAddress() + byteOffsetOfNull, other.text.getAddress(), bytes + 1);
    }

    return *this;
]==])

# The unity file's copy includes the module's files from the module's folder, except the String.
kestavon_read_juce_source(kestavon_core "${kestavon_core_dir}/juce_core.cpp")
string(REGEX REPLACE "(\n[ \t]*#[ \t]*include[ \t]+\")" "\\1${kestavon_core_dir}/" kestavon_core_text "${kestavon_core_text}")
kestavon_patch_juce(kestavon_core "the module header and the walk over UTF-8" 1
"#include \"${kestavon_core_dir}/juce_core.h\"\n"
"#include \"${kestavon_core_dir}/juce_core.h\"\n#include \"${CMAKE_CURRENT_LIST_DIR}/WellFormedUtf8.h\"\n")
kestavon_patch_juce(kestavon_core "the corrected String" 1
"#include \"${kestavon_core_dir}/text/juce_String.cpp\"\n"
"#include \"${kestavon_core_copies}/juce_String.cpp\"\n")

# Apple builds compile the unity file through juce_core.mm.
kestavon_read_juce_source(kestavon_core_mm "${kestavon_core_dir}/juce_core.mm")
kestavon_patch_juce(kestavon_core_mm "the unity file" 1
"#include \"juce_core.cpp\"\n"
"#include \"${kestavon_core_copies}/juce_core.cpp\"\n")

kestavon_write_juce_copy("${kestavon_core_copies}/juce_String.cpp" "${kestavon_string_text}")
kestavon_write_juce_copy("${kestavon_core_copies}/juce_core.cpp" "${kestavon_core_text}")
kestavon_write_juce_copy("${kestavon_core_copies}/juce_core.mm" "${kestavon_core_mm_text}")
list(TRANSFORM kestavon_core_sources REPLACE "^.*/juce_core\\.cpp$" "${kestavon_core_copies}/juce_core.cpp")
list(TRANSFORM kestavon_core_sources REPLACE "^.*/juce_core\\.mm$" "${kestavon_core_copies}/juce_core.mm")
set_property(TARGET juce_core PROPERTY INTERFACE_SOURCES "${kestavon_core_sources}")

#===================================================================================================
# Why: JUCE 7.0.5's X11 windows name atoms that a display may lack in requests to it: WM_PROTOCOLS
# when a window is made, WM_STATE on every move or resize, _NET_WM_WINDOW_TYPE beside a KDE hint.
# JUCE looks these up only if they exist, and a display where no window manager or toolkit has
# made them (one without a window manager, as on a headless test or render machine) answers each
# such request with an X error. JUCE installs its own, lenient, X error handler in its own
# applications only: a plug-in lives with the host's, and where that is Xlib's default (a host that
# draws through XCB, or a bare one) the error ends the host's process the moment the editor
# opens. Each of these uses now checks for the atom, as JUCE's other uses of such atoms do.

kestavon_juce_module_dir(kestavon_gui_dir juce_gui_basics)
kestavon_read_juce_source(kestavon_x11 "${kestavon_gui_dir}/native/x11/juce_linux_XWindowSystem.cpp")

kestavon_patch_juce(kestavon_x11 "window manager protocols a display lacks" 1
[==[    // Set window manager protocols
    xchangeProperty (windowH, atoms.protocols, XA_ATOM, 32, atoms.protocolList, 2);
]==]
[==[    // Set window manager protocols, where the display has them: a request that names an atom the
    // display lacks is an X error, and under Xlib's default handler the process ends.
    if (atoms.protocols != None)
        xchangeProperty (windowH, atoms.protocols, XA_ATOM, 32, atoms.protocolList, 2);
]==])

kestavon_patch_juce(kestavon_x11 "a window state a display lacks" 1
[==[    XWindowSystemUtilities::ScopedXLock xLock;
    XWindowSystemUtilities::GetXProperty prop (display, windowH, atoms.state, 0, 64, false, atoms.state);
]==]
[==[    // Without WM_STATE on the display, no window manager has made any window iconic.
    if (atoms.state == None)
        return false;

    XWindowSystemUtilities::ScopedXLock xLock;
    XWindowSystemUtilities::GetXProperty prop (display, windowH, atoms.state, 0, 64, false, atoms.state);
]==])

kestavon_patch_juce(kestavon_x11 "a window type a display lacks" 1
[==[    hints = XWindowSystemUtilities::Atoms::getIfExists (display, "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE");

    if (hints != None)
]==]
[==[    hints = XWindowSystemUtilities::Atoms::getIfExists (display, "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE");

    if (hints != None && atoms.windowType != None)
]==])

set(kestavon_gui_copies "${CMAKE_BINARY_DIR}/juce_gui_basics_x11")
kestavon_write_juce_copy("${kestavon_gui_copies}/juce_linux_XWindowSystem.cpp" "${kestavon_x11_text}")
kestavon_compile_juce_module_with_copies(juce_gui_basics "${kestavon_gui_copies}" native/x11/juce_linux_XWindowSystem.cpp)

#===================================================================================================
# Why: JUCE 7.0.5's image cache lets its purge timer run until the timer's own destructor, after
# the cache's images and lock are gone. The Linux VST3 client shuts JUCE down on the host's thread
# once the host removes the last instance, and after an editor was open that is no longer JUCE's
# message thread: JUCE's debug build stops there (a running timer destroyed off the message
# thread), and a purge due at that moment would run on a cache half destroyed. The cache now stops
# its timer first.

kestavon_juce_module_dir(kestavon_graphics_dir juce_graphics)
kestavon_read_juce_source(kestavon_image_cache "${kestavon_graphics_dir}/images/juce_ImageCache.cpp")
kestavon_patch_juce(kestavon_image_cache "a purge timer that outlives the cache" 1
[==[    ~Pimpl() override { clearSingletonInstance(); }
]==]
[==[    ~Pimpl() override
    {
        stopTimer(); // before the images and the lock go
        clearSingletonInstance();
    }
]==])

set(kestavon_graphics_copies "${CMAKE_BINARY_DIR}/juce_graphics_cache")
kestavon_write_juce_copy("${kestavon_graphics_copies}/juce_ImageCache.cpp" "${kestavon_image_cache_text}")
kestavon_compile_juce_module_with_copies(juce_graphics "${kestavon_graphics_copies}" images/juce_ImageCache.cpp)
