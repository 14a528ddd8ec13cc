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
# Why: JUCE 7.0.5's VST3 client lets a host crash the plug-in with a forged state trailer (JUCE's
# current sources too), a block longer than the prepared size, process calls that name buffers or
# data they do not give, a state stream that claims more than it gave, a message that names a
# controller at any address, parameter and controller lookups outside their tables, and a window
# size or display scale that no display has. It also loses a state given in pieces, grows its MIDI
# buffer on the audio thread and stores a host's NaN in a parameter. The plug-in's VST3 compiles a
# corrected copy of that one file in place of the module's own.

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

kestavon_patch_juce(kestavon_client "a controller address from a message" 1
[==[            if (message->getAttributes()->getInt ("JuceVST3EditController", value) == kResultTrue)
]==]
[==[            // The address comes in a message any host or plug-in can send: only a live
            // controller of this module is taken.
            auto* attributes = message->getAttributes();

            if (attributes != nullptr && attributes->getInt ("JuceVST3EditController", value) == kResultTrue
                && kestavon::vst3client::LiveController::isLive ((const void*) (pointer_sized_int) value))
]==])

kestavon_patch_juce(kestavon_client "a state stream read in pieces" 1
[==[            for (len = 0; bytesRead > 0 && len < static_cast<int> (block.getSize()); len += bytesRead)
                if (state->read (block.getData(), static_cast<int32> (block.getSize()), &bytesRead) != kResultOk)
                    break;
]==]
[==[            // Each read goes on where the last one ended (a stream may give its bytes in pieces),
            // and counts no more than it was asked for.
            for (len = 0; bytesRead > 0 && len < static_cast<int> (block.getSize()); len += bytesRead)
            {
                const auto wanted = static_cast<int32> (block.getSize()) - len;

                if (state->read (addBytesToPointer (block.getData(), len), wanted, &bytesRead) != kResultOk)
                    break;

                bytesRead = jlimit ((int32) 0, wanted, bytesRead);
            }
]==])

kestavon_patch_juce(kestavon_client "a state stream that claims more than it gave" 1
[==[                if (bytesRead <= 0 || (status != kResultTrue && ! getHostType().isWavelab()))
                    break;

                allData.write (buffer, static_cast<size_t> (bytesRead));
]==]
[==[                if (bytesRead <= 0 || (status != kResultTrue && ! getHostType().isWavelab()))
                    break;

                // No more than the buffer holds, whatever the stream claims, and no more in all
                // than the sized read above would take.
                allData.write (buffer, static_cast<size_t> (jmin (bytesRead, (Steinberg::int32) bytesPerBlock)));

                if (allData.getDataSize() >= 1024 * 1024 * 100)
                    return false;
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

#===================================================================================================
# Why: JUCE 7.0.5 sizes a String's copy of UTF-8 text by decoding it and then copies the raw bytes,
# so bytes that are not well-formed UTF-8 (a stray continuation byte, an overlong zero, a sequence
# cut short) write past the end of the buffer; names read from a folder (as JUCE's scan of the
# user's font folders reads them) and environment variables arrive that way. Other ways in (a
# range of bytes, as the X11 clipboard's text) kept such bytes as they were, and later steps
# through the text (String::paddedLeft, for one) read past its end. Every target
# that compiles juce_core (the plug-in, the render tool, the tests, the host test program) compiles
# a copy of its unity file that takes a corrected copy of juce_String.cpp: there, every String
# made of UTF-8 bytes is sized and written by one walk over them (WellFormedUtf8.h), with U+FFFD
# in place of each ill-formed part.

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

kestavon_patch_juce(kestavon_string "one walk sizes and writes a String of UTF-8 bytes" 1
[==[    template <class CharPointer>
    static CharPointerType createFromCharPointer (const CharPointer text)
    {
]==]
[==[    // A String made of UTF-8 bytes takes their well-formed copy: its size and its bytes come from
    // the same walk over them, with U+FFFD in place of each ill-formed part. A String's own text
    // (an unpaired surrogate of UTF-16 text included) copies unchanged.
    static_assert (std::is_same<CharPointerType, CharPointer_UTF8>::value, "Strings hold UTF-8 here");

    static CharPointerType createFromUtf8 (const char* text, const char* end,
                                           size_t maxChars = kestavon::utf8::Text::unlimited)
    {
        const kestavon::utf8::Text source { text, end, maxChars, true };
        const auto size = kestavon::utf8::wellFormedCopySize (source);

        if (size.bytes == 0)
            return CharPointerType (emptyString.text);

        auto dest = createUninitialisedBytes (size.bytes + 1);
        kestavon::utf8::writeWellFormedCopy (source, size, dest.getAddress());
        dest.getAddress()[size.bytes] = 0;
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
[==[String& String::operator+= (const char* t)
{
    appendCharPointer (CharPointer_UTF8 (t)); // (using UTF8 here triggers a faster code-path than ascii)
    return *this;
}
]==]
[==[String& String::operator+= (const char* t)
{
    // Appended as the well-formed copy a String made of the same bytes holds.
    const kestavon::utf8::Text source { t, nullptr, kestavon::utf8::Text::unlimited, true };
    const auto size = kestavon::utf8::wellFormedCopySize (source);

    if (! size.verbatim)
        return operator+= (String (CharPointer_UTF8 (t)));

    if (size.bytes > 0)
        appendCharPointer (CharPointer_UTF8 (t), CharPointer_UTF8 (t + size.bytes));

    return *this;
}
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
