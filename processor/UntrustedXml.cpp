#include "UntrustedXml.h"

#include <cstring>
#include <limits>
#include <optional>
#include <vector>

namespace kestavon
{

namespace
{
// UTF-8 bytes up to the first zero (or the end) as text, or nothing when they are not valid UTF-8.
std::optional<juce::String> utf8Text(const char* bytes, size_t size)
{
    if (const void* zero = std::memchr(bytes, 0, size))
        size = static_cast<size_t>(static_cast<const char*>(zero) - bytes);
    if (size > static_cast<size_t>(std::numeric_limits<int>::max()))
        return std::nullopt;
    const int length = static_cast<int>(size);
    if (!juce::CharPointer_UTF8::isValidString(bytes, length))
        return std::nullopt;
    return juce::String::fromUTF8(bytes, length);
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
// True when some element names an attribute twice. Such a document is not well-formed XML, but
// JUCE's parser keeps both: a reader of the element sees the first, a ValueTree made from it
// the last, so one file would mean two different sounds.
bool repeatsAnAttribute(const juce::XmlElement& root)
{
    std::vector<const juce::XmlElement*> pending { &root };
    while (!pending.empty())
    {
        const auto* element = pending.back();
        pending.pop_back();
        const int count = element->getNumAttributes();
        for (int i = 1; i < count; ++i)
            for (int j = 0; j < i; ++j)
                if (element->getAttributeName(i) == element->getAttributeName(j))
                    return true;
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
    if (document != nullptr && repeatsAnAttribute(*document))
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
        return parseUntrustedXml(juce::String::createStringFromData(data, static_cast<int>(bytes.getSize())));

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
