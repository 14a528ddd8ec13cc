#include "UntrustedXml.h"

#include <cstring>
#include <limits>
#include <optional>
#include <vector>

namespace kestavon
{

namespace
{
// True for well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, no stray
// or missing continuation bytes. JUCE's own check lets overlong forms through, and its strings
// then write them out as bytes that no longer read back.
bool isWellFormedUtf8(const char* text, size_t size)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    size_t at = 0;
    while (at < size)
    {
        const unsigned lead = bytes[at];
        if (lead < 0x80)
        {
            ++at;
            continue;
        }

        // The continuation bytes that may follow the lead, and the narrower range of the first.
        size_t following = 0;
        unsigned lowest = 0x80, highest = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF)
            following = 1;
        else if (lead >= 0xE0 && lead <= 0xEF)
        {
            following = 2;
            lowest = lead == 0xE0 ? 0xA0 : lowest;   // overlong below U+0800
            highest = lead == 0xED ? 0x9F : highest; // surrogates
        }
        else if (lead >= 0xF0 && lead <= 0xF4)
        {
            following = 3;
            lowest = lead == 0xF0 ? 0x90 : lowest;   // overlong below U+10000
            highest = lead == 0xF4 ? 0x8F : highest; // above U+10FFFF
        }
        else
            return false;

        if (size - at - 1 < following || bytes[at + 1] < lowest || bytes[at + 1] > highest)
            return false;
        for (size_t k = 2; k <= following; ++k)
            if ((bytes[at + k] & 0xC0) != 0x80)
                return false;
        at += following + 1;
    }
    return true;
}

bool isWellFormedText(const juce::String& text)
{
    return isWellFormedUtf8(text.toRawUTF8(), text.getNumBytesAsUTF8());
}

// UTF-8 bytes up to the first zero (or the end) as text, or nothing when they are not
// well-formed UTF-8.
std::optional<juce::String> utf8Text(const char* bytes, size_t size)
{
    if (const void* zero = std::memchr(bytes, 0, size))
        size = static_cast<size_t>(static_cast<const char*>(zero) - bytes);
    if (size > static_cast<size_t>(std::numeric_limits<int>::max()) || !isWellFormedUtf8(bytes, size))
        return std::nullopt;
    return juce::String::fromUTF8(bytes, static_cast<int>(size));
}

bool hasInstructionAfterDeclaration(const juce::String& text)
{
    auto rest = text.trimStart();
    if (rest.startsWith("<?"))
    {
        const int end = rest.indexOf("?>");
        if (end < 0)
            return true;
        rest = rest.substring(end + 2);
    }
    return rest.contains("<?");
}

// True when the document, written out again, would not read back as itself. JUCE's parser
// accepts two such faults of documents that are not well-formed XML: an element that names an
// attribute twice (a reader of the element sees the first, a ValueTree made from it the last, so
// one file would mean two sounds), and a character escape of no character (a surrogate, a code
// point above U+10FFFF), which leaves a name or text that is not well-formed UTF-8.
bool wouldNotReadBack(const juce::XmlElement& root)
{
    std::vector<const juce::XmlElement*> pending { &root };
    while (!pending.empty())
    {
        const auto* element = pending.back();
        pending.pop_back();
        if (element->isTextElement())
        {
            if (!isWellFormedText(element->getText()))
                return true;
            continue;
        }
        if (!isWellFormedText(element->getTagName()))
            return true;
        const int count = element->getNumAttributes();
        for (int i = 0; i < count; ++i)
        {
            if (!isWellFormedText(element->getAttributeName(i)) || !isWellFormedText(element->getAttributeValue(i)))
                return true;
            for (int j = 0; j < i; ++j)
                if (element->getAttributeName(i) == element->getAttributeName(j))
                    return true;
        }
        for (const auto* child : element->getChildIterator())
            pending.push_back(child);
    }
    return false;
}
} // namespace

std::unique_ptr<juce::XmlElement> parseUntrustedXml(const juce::String& text)
{
    if (hasInstructionAfterDeclaration(text))
        return nullptr;
    auto document = juce::parseXML(text);
    if (document != nullptr && wouldNotReadBack(*document))
        return nullptr;
    return document;
}

std::unique_ptr<juce::XmlElement> parseUntrustedXmlFile(const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (!file.loadFileAsData(bytes) || bytes.getSize() == 0)
        return nullptr;

    const auto* data = static_cast<const juce::uint8*>(bytes.getData());
    if (bytes.getSize() >= 2
        && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian(data) || juce::CharPointer_UTF16::isByteOrderMarkLittleEndian(data)))
    {
        // UTF-16 may hold a surrogate without its pair, which becomes no character.
        const auto text = juce::String::createStringFromData(data, static_cast<int>(bytes.getSize()));
        return isWellFormedText(text) ? parseUntrustedXml(text) : nullptr;
    }

    size_t skip = bytes.getSize() >= 3 && juce::CharPointer_UTF8::isByteOrderMark(data) ? 3 : 0;
    const auto text = utf8Text(static_cast<const char*>(bytes.getData()) + skip, bytes.getSize() - skip);
    return text.has_value() ? parseUntrustedXml(*text) : nullptr;
}

std::unique_ptr<juce::XmlElement> parseStateBlock(const void* data, int sizeInBytes)
{
    constexpr juce::uint32 magic = 0x21324356; // "VC2!"
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt(data) != magic)
        return nullptr;

    const auto storedLength = static_cast<int>(juce::ByteOrder::littleEndianInt(juce::addBytesToPointer(data, 4)));
    if (storedLength <= 0)
        return nullptr;

    const auto text = utf8Text(static_cast<const char*>(data) + 8, static_cast<size_t>(juce::jmin(sizeInBytes - 8, storedLength)));
    return text.has_value() ? parseUntrustedXml(*text) : nullptr;
}

} // namespace kestavon
