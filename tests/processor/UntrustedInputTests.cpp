// Inputs that the fuzzers found or that sit beside what they found: a state block or preset file
// from outside must be refused promptly or restored into a state that saves again unchanged.

#include "ExternalText.h"
#include "HostileDocuments.h"
#include "PresetFixture.h"
#include "UntrustedXml.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

#if !JUCE_WINDOWS
 #include <sys/stat.h>
#endif

namespace
{
juce::MemoryBlock stateBlock(const std::string& text, int storedLength)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out(block, false);
    out.write("VC2!", 4);
    out.writeInt(storedLength);
    out.write(text.data(), text.size());
    return block;
}

juce::MemoryBlock stateBlock(const std::string& text)
{
    return stateBlock(text + '\0', static_cast<int>(text.size()) + 1);
}

juce::ValueTree parse(const juce::String& text)
{
    return kestavon::parseUntrustedXml(text.toRawUTF8(), text.getNumBytesAsUTF8());
}

// A parser that never returns hangs the host's message thread; here it fails the run instead.
template <typename Work>
void expectFinishesPromptly(const char* what, Work&& work)
{
    std::atomic<bool> finished { false };
    std::thread([&work, &finished] {
        work();
        finished = true;
    }).detach();
    for (int waited = 0; waited < 200 && !finished; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!finished)
    {
        std::fprintf(stderr, "%s did not return within 10 seconds\n", what);
        std::_Exit(1);
    }
}

// Processing instructions inside the document (JUCE's own parser looped forever on these).
const char* const instructionDocuments[] = {
    "<Kestavon><?x?>a</Kestavon>",
    "<?xml version=\"1.0\"?>\n<Kestavon><PARAM id=\"OSC1_1\" value=\"50\"/><?xml version=\"1.0\"?>\n junk</Kestavon>",
    "<Kestavon>\n  <?pi  ?>  text <PARAM id=\"OSC1_1\" value=\"50\"/></Kestavon>",
};
} // namespace

TEST(UntrustedXml, ProcessingInstructionsInsideTheDocumentAreRefusedAtOnce)
{
    for (const char* text : instructionDocuments)
    {
        juce::ValueTree document;
        expectFinishesPromptly(text, [&] { document = parse(text); });
        EXPECT_FALSE(document.isValid()) << text;
    }

    // The declaration that opens a document is no such instruction.
    const auto declared = parse("  <?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Kestavon><A/></Kestavon>");
    EXPECT_TRUE(declared.hasType("Kestavon"));
}

// The parser still reports the end of an empty element it was stopped in, so a refusal there
// must not close an element that was never opened: here the root itself.
TEST(UntrustedXml, EmptyRootBeyondTheLimitsIsRefusedCleanly)
{
    std::string attributes;
    for (int i = 0; i < kestavon::documentLimits::maxNodes; ++i)
        attributes += " a" + std::to_string(i) + "=\"0\"";
    for (const std::string& text : { "<Kestavon" + attributes + "/>", std::string("<Kestavon" + attributes + "></Kestavon>") })
        EXPECT_FALSE(parse(text).isValid());
}

TEST_F(PresetTest, PresetFileOrStateWithAnInstructionInsideChangesNothing)
{
    const int count = static_cast<int>(std::size(instructionDocuments));
    for (int i = 0; i < count; ++i)
        write("Trap" + juce::String(i) + ".kvpreset", juce::String("<?xml version=\"1.0\"?>") + instructionDocuments[i]);
    auto processor = makeProcessor(); // the initial preset load walks past them too
    set(*processor, "OSC1_1", 12.0f);

    for (int i = 0; i < count; ++i)
    {
        EXPECT_FALSE(processor->loadPresetFile("Trap" + juce::String(i), 0));
        const auto block = stateBlock(instructionDocuments[i]);
        processor->setStateInformation(block.getData(), static_cast<int>(block.getSize()));
        EXPECT_FLOAT_EQ(value(*processor, "OSC1_1"), 12.0f);
    }
}

TEST_F(PresetTest, PresetFileOrStateNamingAnAttributeTwiceChangesNothing)
{
    // A reader of the element would see one value, the saved tree the other.
    const juce::String twice = "<?xml version=\"1.0\"?><Kestavon><PARAM id=\"OSC1_1\" value=\"50\" value=\"90\"/></Kestavon>";
    EXPECT_FALSE(parse(twice).isValid());
    EXPECT_TRUE(parse(twice.replace("value=\"90\"", "other=\"90\"")).isValid());

    write("Twice.kvpreset", twice);
    auto processor = makeProcessor();
    set(*processor, "OSC1_1", 12.0f);
    EXPECT_FALSE(processor->loadPresetFile("Twice", 0));
    const auto block = stateBlock(twice.toStdString());
    processor->setStateInformation(block.getData(), static_cast<int>(block.getSize()));
    EXPECT_FLOAT_EQ(value(*processor, "OSC1_1"), 12.0f);
}

// Text that is not well-formed, which JUCE's strings cannot write out again: a restored state would
// save as a block that no longer restores, losing the whole sound at the next session.
TEST_F(PresetTest, PresetFileOrStateWithTextThatWouldNotReadBackChangesNothing)
{
    const struct
    {
        const char* what;
        std::string inside; // placed in the document after a PARAM that sets OSC1_1 to 50
    } cases[] = {
        { "overlong form in a tag name", "<PAR\xC0\xB2 id=\"OSC1_2\"/>" },
        { "overlong form in a value", "<PRESET preset_name=\"\xE0\x80\xB0\"/>" },
        { "encoded surrogate", "<PRESET preset_name=\"\xED\xA0\x80\"/>" },
        { "code point above U+10FFFF", "<PRESET preset_name=\"\xF4\x90\x80\x80\"/>" },
        { "stray continuation byte", "<PRESET preset_name=\"a\x80\"/>" },
        { "escape of a surrogate", "<PRESET preset_name=\"&#xD800;\"/>" },
        { "escape above U+10FFFF", "<PRESET preset_name=\"&#x110000;\"/>" },
        { "escape in text", "<NOTE>&#55296;</NOTE>" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string text = "<Kestavon><VERSION version=\"1.1\"/><PARAM id=\"OSC1_1\" value=\"50\"/>" + c.inside + "</Kestavon>";
        presets.root.getChildFile("Odd.kvpreset").replaceWithData(text.data(), text.size());

        auto processor = makeProcessor();
        set(*processor, "OSC1_1", 12.0f);
        processor->setPresetName("Keep");
        EXPECT_FALSE(processor->loadPresetFile("Odd", 0));
        const auto block = stateBlock(text);
        processor->setStateInformation(block.getData(), static_cast<int>(block.getSize()));
        EXPECT_FLOAT_EQ(value(*processor, "OSC1_1"), 12.0f);
        EXPECT_EQ(processor->getPresetName(), "Keep");
    }

    // Characters beyond the first plane, written out or escaped, restore and save again as they were.
    for (const char* name : { "\xF0\x9F\x8E\xB9 Keys", "&#x1F3B9; Keys" })
    {
        SCOPED_TRACE(name);
        auto first = makeProcessor();
        const auto block = stateBlock(std::string("<Kestavon><PARAM id=\"OSC1_1\" value=\"50\"/><PRESET preset_name=\"") + name + "\"/></Kestavon>");
        first->setStateInformation(block.getData(), static_cast<int>(block.getSize()));
        EXPECT_EQ(first->getPresetName(), juce::String::fromUTF8("\xF0\x9F\x8E\xB9 Keys"));
        const auto saved = stateOf(*first);
        auto second = makeProcessor();
        second->setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
        EXPECT_TRUE(stateOf(*second) == saved);
        EXPECT_FLOAT_EQ(value(*second, "OSC1_1"), 50.0f);
    }
}

TEST_F(PresetTest, StateWhoseTextEndsInsideAUtf8SequenceIsRefused)
{
    auto processor = makeProcessor();
    set(*processor, "OSC1_1", 12.0f);

    // The block ends on the first byte of a two-byte sequence; a reader that trusts the sequence
    // steps past the end of the host's buffer.
    const std::string text = "<Kestavon><PARAM id=\"OSC1_1\" value=\"50\"/></Kestavon>\xC3";
    const auto block = stateBlock(text, static_cast<int>(text.size()));
    const std::vector<char> exact(static_cast<const char*>(block.getData()),
                                  static_cast<const char*>(block.getData()) + block.getSize());
    processor->setStateInformation(exact.data(), static_cast<int>(exact.size()));
    EXPECT_FLOAT_EQ(value(*processor, "OSC1_1"), 12.0f);

    // Text that is valid UTF-8 beyond ASCII restores as before.
    const auto named = stateBlock("<Kestavon><PARAM id=\"OSC1_1\" value=\"50\"/><PRESET preset_name=\"P\xC3\xA2te\"/></Kestavon>");
    processor->setStateInformation(named.getData(), static_cast<int>(named.getSize()));
    EXPECT_FLOAT_EQ(value(*processor, "OSC1_1"), 50.0f);
    EXPECT_EQ(processor->getPresetName(), juce::String::fromUTF8("P\xC3\xA2te"));
}

TEST_F(PresetTest, PresetFileInUtf16WithByteOrderMarkStillLoads)
{
    const auto text = presetText("1.1", { { "OSC1_1", "42" } });
    presets.root.getChildFile("Wide.kvpreset").replaceWithText(text, true, true);
    auto processor = makeProcessor();
    ASSERT_TRUE(processor->loadPresetFile("Wide", 0));
    EXPECT_FLOAT_EQ(value(*processor, "OSC1_1"), 42.0f);
}

// Values outside a range, between steps, or that the normalised float cannot give back exactly
// (Oscilloscope V Scale 1.0 comes back as 0.99999994) are kept as the value the parameter holds.
TEST_F(PresetTest, RestoredStateSavesAgainUnchangedWhateverValuesItHeld)
{
    const auto block = stateBlock("<Kestavon><PARAM id=\"MODE\" value=\"-7\"/><PARAM id=\"OSC1_3\" value=\"24.4\"/>"
                                  "<PARAM id=\"VOICE_COUNT\" value=\"2.6\"/><PARAM id=\"V_SCALE\" value=\"1.0\"/>"
                                  "<PARAM id=\"OUTPUT_2\" value=\"1e30\"/><PARAM id=\"FILTER_1\"/></Kestavon>");
    auto first = makeProcessor();
    first->setStateInformation(block.getData(), static_cast<int>(block.getSize()));
    EXPECT_EQ(value(*first, "MODE"), 0.0f);
    EXPECT_EQ(value(*first, "OSC1_3"), 24.0f);
    EXPECT_EQ(value(*first, "VOICE_COUNT"), 3.0f);
    EXPECT_EQ(value(*first, "OUTPUT_2"), 20.0f);
    EXPECT_EQ(value(*first, "FILTER_1"), 12000.0f);

    const auto saved = stateOf(*first);
    const auto document = juce::AudioProcessor::getXmlFromBinary(saved.getData(), static_cast<int>(saved.getSize()));
    ASSERT_NE(document, nullptr);
    for (const auto* child : document->getChildWithTagNameIterator("PARAM"))
        EXPECT_EQ(static_cast<float>(child->getDoubleAttribute("value")), value(*first, child->getStringAttribute("id").toRawUTF8()))
            << child->getStringAttribute("id");

    auto second = makeProcessor();
    second->setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
    EXPECT_TRUE(stateOf(*second) == saved);
}

// Documents built to hurt, through both ways in: a preset file (also as the first preset of a new
// instance) and a host's state block. Each is refused whole, changing nothing, or cleaned: only a
// parameter's own PARAM child reaches it, every value stays finite, and what the instance saves
// afterwards restores as it was.
TEST_F(PresetTest, HostileDocumentsAreRefusedOrCleanedThroughPresetFilesAndState)
{
    const auto expectRefusedOrCleaned = [](KestavonAudioProcessor& processor, const kestavon::hostile::Document& document) {
        for (const auto& entry : kestavon::parameterTable)
            ASSERT_TRUE(std::isfinite(value(processor, entry.id)) && std::isfinite(processor.engine.stored(entry.engineIndex)))
                << entry.id;
        if (!document.cleaned)
        {
            EXPECT_FLOAT_EQ(value(processor, "OSC1_1"), 12.0f);
            EXPECT_EQ(processor.getPresetName(), "Keep");
            return;
        }

        EXPECT_FLOAT_EQ(value(processor, "OSC1_1"), 50.0f);
        EXPECT_FLOAT_EQ(value(processor, "MIX_1"), 3.0f);
        // The child that carried MIX_1's id must not have taken the parameter's place in the tree.
        set(processor, "MIX_1", 7.25f);
        const auto saved = stateOf(processor);
        auto restored = makeProcessor();
        restored->setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
        EXPECT_FLOAT_EQ(value(*restored, "MIX_1"), 7.25f);
    };
    const auto keep = [](KestavonAudioProcessor& processor) {
        set(processor, "OSC1_1", 12.0f);
        processor.setPresetName("Keep");
    };

    for (const auto& document : kestavon::hostile::documents())
    {
        SCOPED_TRACE(document.what);
        const auto text = document.text();
        const auto file = presets.root.getChildFile("Hostile.kvpreset");
        ASSERT_TRUE(file.replaceWithData(text.data(), text.size()));

        auto processor = makeProcessor();
        EXPECT_EQ(processor->getPresetName(), document.cleaned ? "Hostile" : "");

        keep(*processor);
        EXPECT_EQ(processor->loadPresetFile("Hostile", 0), document.cleaned);
        expectRefusedOrCleaned(*processor, document);

        keep(*processor);
        const auto block = stateBlock(text);
        processor->setStateInformation(block.getData(), static_cast<int>(block.getSize()));
        expectRefusedOrCleaned(*processor, document);

        // Still usable.
        write("Good.kvpreset", presetText("1.1", { { "OSC1_1", "33" } }));
        EXPECT_TRUE(processor->loadPresetFile("Good", 0));
        EXPECT_FLOAT_EQ(value(*processor, "OSC1_1"), 33.0f);
        presets.root.getChildFile("Good.kvpreset").deleteFile();
    }
}

#if !JUCE_WINDOWS
// Opening a FIFO for reading waits for a writer: a new instance, its first preset a FIFO, would
// never finish.
TEST_F(PresetTest, FifoNamedLikeAPresetIsNeverOpened)
{
    const auto fifo = presets.root.getChildFile("Pipe.kvpreset");
    ASSERT_EQ(mkfifo(fifo.getFullPathName().toRawUTF8(), 0600), 0);

    std::unique_ptr<KestavonAudioProcessor> processor;
    expectFinishesPromptly("creating an instance", [&] { processor = makeProcessor(); });
    expectFinishesPromptly("loading the FIFO", [&] { EXPECT_FALSE(processor->loadPresetFile("Pipe", 0)); });
    EXPECT_EQ(processor->getPresetName(), "");
    EXPECT_TRUE(listOf(*processor).empty()) << "only regular files are listed as presets";
}
#endif

// Names and paths from the file system and the environment become text only when well-formed.
TEST(ExternalText, OnlyWellFormedUtf8AndUtf16BecomeText)
{
    const struct
    {
        const char* what;
        std::string bytes;
        bool text;
    } utf8[] = {
        { "ASCII", "Pad 1", true },
        { "nothing", "", true },
        { "two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB9", true },
        { "the last code point", "\xF4\x8F\xBF\xBF", true },
        { "lone continuation byte", "\x80", false },
        { "no-break space of a code page", "\xA0raw", false },
        { "overlong zero", "\xC0\x80", false },
        { "overlong letter", "\xC1\x81", false },
        { "overlong three bytes", "\xE0\x9F\xBF", false },
        { "overlong four bytes", "\xF0\x8F\xBF\xBF", false },
        { "surrogate", "\xED\xA0\x80", false },
        { "beyond U+10FFFF", "\xF4\x90\x80\x80", false },
        { "no such lead byte", "\xF5\x80\x80\x80", false },
        { "cut short", "Pad \xE2\x82", false },
        { "continuation missing", "\xE2\x28\xA1", false },
        { "zero inside", std::string("a\0b", 3), false },
    };
    for (const auto& c : utf8)
    {
        const auto text = kestavon::textFromUtf8(c.bytes.data(), c.bytes.size());
        ASSERT_EQ(text.has_value(), c.text) << c.what;
        if (text.has_value())
        {
            EXPECT_EQ(text->toStdString(), c.bytes) << c.what;
        }
    }

    const struct
    {
        const char* what;
        std::u16string units;
        const char* utf8; // null: refused
    } utf16[] = {
        { "plain", u"Pad", "Pad" },
        { "pair", u"\xD83C\xDFB9 Keys", "\xF0\x9F\x8E\xB9 Keys" },
        { "lone high surrogate at the end", u"Pad \xD83C", nullptr },
        { "lone high surrogate inside", u"\xD83C Pad", nullptr },
        { "lone low surrogate", u"\xDFB9", nullptr },
    };
    for (const auto& c : utf16)
    {
        const auto text = kestavon::textFromUtf16(c.units.data(), c.units.size());
        ASSERT_EQ(text.has_value(), c.utf8 != nullptr) << c.what;
        if (text.has_value())
        {
            EXPECT_EQ(text->toStdString(), c.utf8) << c.what;
        }
    }
}

// A stored value is one whole finite decimal number, at most white space around it, or it counts as
// missing: the parameter takes its default, as without its PARAM child. The state saved next holds
// the number in use, never the text it was read from.
TEST_F(PresetTest, StoredValuesThatAreNotWholeDecimalNumbersCountAsMissing)
{
    const struct
    {
        const char* text;
        float volume; // Volume: 0 to 20, default 10
        const char* saved;
    } cases[] = {
        { "", 10.0f, "10" },       { "5abc", 10.0f, "10" },  { "12,5", 10.0f, "10" }, { "0x1p3", 10.0f, "10" },
        { " 7 ", 7.0f, "7" },      { "1e3", 20.0f, "20" },   { "-0", 0.0f, "0" },     { "inf", 10.0f, "10" },
        { "nan", 10.0f, "10" },    { "1e999", 10.0f, "10" }, { "+2.5e0", 2.5f, "2.5" }, { ".5", 0.5f, "0.5" },
        { "3.", 3.0f, "3" },       { "\t4\n", 4.0f, "4" },   { "5 5", 10.0f, "10" },  { "e5", 10.0f, "10" },
        { "1e", 10.0f, "10" },     { "\xC2\xA0" "6", 10.0f, "10" },
    };
    const auto savedVolume = [](KestavonAudioProcessor& processor) {
        const auto block = stateOf(processor);
        const auto document = juce::AudioProcessor::getXmlFromBinary(block.getData(), static_cast<int>(block.getSize()));
        for (const auto* child : document->getChildWithTagNameIterator("PARAM"))
            if (child->getStringAttribute("id") == "OUTPUT_2")
                return child->getStringAttribute("value");
        return juce::String("(none)");
    };

    auto processor = makeProcessor();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.text).quoted().toStdString());
        const auto text = juce::String::fromUTF8(c.text);
        write("Odd.kvpreset", presetText("1.1", { { "OUTPUT_2", text.toRawUTF8() } }));
        set(*processor, "OUTPUT_2", 15.0f);
        ASSERT_TRUE(processor->loadPresetFile("Odd", 0));
        EXPECT_EQ(value(*processor, "OUTPUT_2"), c.volume) << "from a preset file";
        EXPECT_EQ(savedVolume(*processor), c.saved) << "from a preset file";

        set(*processor, "OUTPUT_2", 15.0f);
        juce::XmlElement document("Kestavon");
        auto* param = document.createNewChildElement("PARAM");
        param->setAttribute("id", "OUTPUT_2");
        param->setAttribute("value", text);
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary(document, block);
        processor->setStateInformation(block.getData(), static_cast<int>(block.getSize()));
        EXPECT_EQ(value(*processor, "OUTPUT_2"), c.volume) << "from a state block";
        EXPECT_EQ(savedVolume(*processor), c.saved) << "from a state block";
    }
}

// The size limit counts every byte handed in: white space or a byte-order mark around a document
// that alone would fit do not slip past it.
TEST_F(PresetTest, PaddingAroundADocumentCountsTowardTheSizeLimit)
{
    const std::string document = "<Kestavon><PARAM id=\"OSC1_1\" value=\"50\"/></Kestavon>";
    const auto limit = kestavon::documentLimits::maxBytes;
    const struct
    {
        const char* what;
        std::string text;
        bool accepted;
    } cases[] = {
        { "spaces before, up to the limit", std::string(limit - document.size(), ' ') + document, true },
        { "spaces before, one byte beyond", std::string(limit - document.size() + 1, ' ') + document, false },
        { "spaces after, one byte beyond", document + std::string(limit - document.size() + 1, ' '), false },
        { "byte-order mark and line breaks, one byte beyond",
          "\xEF\xBB\xBF" + std::string(limit - document.size() - 2, '\n') + document, false },
    };

    auto processor = makeProcessor();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(kestavon::parseUntrustedXml(c.text.data(), c.text.size()).isValid(), c.accepted);
        set(*processor, "OSC1_1", 12.0f);
        const auto block = stateBlock(c.text);
        processor->setStateInformation(block.getData(), static_cast<int>(block.getSize()));
        EXPECT_FLOAT_EQ(value(*processor, "OSC1_1"), c.accepted ? 50.0f : 12.0f);
    }
}
