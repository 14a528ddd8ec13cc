#include "UntrustedXml.h"

#include <expat.h>

#include <cstring>
#include <type_traits>
#include <vector>

#if !JUCE_WINDOWS
 #include <cerrno>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

static_assert(std::is_same_v<XML_Char, char>, "expat must hand over UTF-8 text");

namespace kestavon
{

namespace
{
using namespace documentLimits;

// Builds the tree while expat reads, one element at a time; every refusal stops the parser at once.
class TreeBuilder
{
public:
    explicit TreeBuilder(const char* encoding) : parser(XML_ParserCreate(encoding))
    {
        if (parser == nullptr)
            return;
        XML_SetUserData(parser, this);
        XML_SetElementHandler(parser, startElement, endElement);
        XML_SetProcessingInstructionHandler(parser, refuseInstruction);
        XML_SetStartDoctypeDeclHandler(parser, refuseDocumentType);
    }

    ~TreeBuilder()
    {
        if (parser != nullptr)
            XML_ParserFree(parser);
    }

    juce::ValueTree parse(const char* text, size_t size)
    {
        if (parser == nullptr || size > maxBytes)
            return {};
        const bool parsed = XML_Parse(parser, text, static_cast<int>(size), XML_TRUE) == XML_STATUS_OK;
        return parsed && !refused ? root : juce::ValueTree();
    }

private:
    static TreeBuilder& of(void* userData) { return *static_cast<TreeBuilder*>(userData); }

    void refuse()
    {
        refused = true;
        XML_StopParser(parser, XML_FALSE);
    }

    // Names that JUCE's own writer takes, so the tree can be written out again.
    static bool isWritableName(const juce::String& name) { return juce::XmlElement::isValidXmlName(name); }

    static void XMLCALL startElement(void* userData, const XML_Char* tag, const XML_Char** attributes)
    {
        auto& builder = of(userData);
        int attributeCount = 0;
        while (attributes[2 * attributeCount] != nullptr)
            ++attributeCount;
        builder.nodes += 1 + attributeCount;
        const auto tagName = juce::String::fromUTF8(tag);
        if (static_cast<int>(builder.open.size()) >= maxDepth || builder.nodes > maxNodes || !isWritableName(tagName))
            return builder.refuse();

        juce::ValueTree element { juce::Identifier(tagName) };
        for (auto** attribute = attributes; *attribute != nullptr; attribute += 2)
        {
            const auto name = juce::String::fromUTF8(attribute[0]);
            if (!isWritableName(name))
                return builder.refuse();
            element.setProperty(name, juce::String::fromUTF8(attribute[1]), nullptr);
        }

        if (builder.open.empty())
            builder.root = element;
        else
            builder.open.back().appendChild(element, nullptr);
        builder.open.push_back(element);
    }

    // Expat still reports the end of an empty element whose start was refused; once refused,
    // nothing more is built.
    static void XMLCALL endElement(void* userData, const XML_Char*)
    {
        auto& builder = of(userData);
        if (!builder.refused)
            builder.open.pop_back();
    }

    static void XMLCALL refuseInstruction(void* userData, const XML_Char*, const XML_Char*) { of(userData).refuse(); }

    static void XMLCALL refuseDocumentType(void* userData, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        of(userData).refuse();
    }

    XML_Parser parser;
    std::vector<juce::ValueTree> open;
    juce::ValueTree root;
    int nodes = 0;
    bool refused = false;

    JUCE_DECLARE_NON_COPYABLE(TreeBuilder)
};

bool startsWith(const char* text, size_t size, const char* prefix)
{
    const auto length = std::strlen(prefix);
    return size >= length && std::memcmp(text, prefix, length) == 0;
}

// Reads the whole file into `bytes` when it is a regular file of at most maxBytes.
bool readRegularFile(const juce::File& file, std::vector<char>& bytes)
{
#if JUCE_WINDOWS
    if (!file.existsAsFile())
        return false;
    juce::FileInputStream in(file);
    if (!in.openedOk() || in.getTotalLength() > static_cast<juce::int64>(maxBytes))
        return false;
    bytes.resize(static_cast<size_t>(in.getTotalLength()));
    return in.read(bytes.data(), static_cast<int>(bytes.size())) == static_cast<int>(bytes.size());
#else
    // Opened without waiting, then its kind is taken from the open file itself, so nothing can
    // swap a FIFO in between.
    const int descriptor = ::open(file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0)
        return false;

    struct stat status {};
    bool ok = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)
              && status.st_size <= static_cast<off_t>(maxBytes);
    if (ok)
    {
        // One byte more than the size shows a file that grew meanwhile beyond the limit.
        bytes.resize(static_cast<size_t>(status.st_size) + 1);
        size_t got = 0;
        while (got < bytes.size())
        {
            const auto n = ::read(descriptor, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += static_cast<size_t>(n);
        }
        bytes.resize(got);
        ok = got <= maxBytes;
    }
    ::close(descriptor);
    return ok;
#endif
}

juce::ValueTree parseUtf8(const char* text, size_t size)
{
    // The limit holds for the text as handed in: padding before the document counts too.
    if (size > maxBytes)
        return {};

    // The declaration must open the text; JUCE's own reader let white space stand before it.
    size_t skip = startsWith(text, size, "\xEF\xBB\xBF") ? 3 : 0;
    while (skip < size && juce::CharacterFunctions::isWhitespace(text[skip]))
        ++skip;
    return TreeBuilder("UTF-8").parse(text + skip, size - skip);
}
} // namespace

juce::ValueTree parseUntrustedXml(const void* data, size_t size)
{
    const auto* text = static_cast<const char*>(data);
    if (startsWith(text, size, "\xFF\xFE") || startsWith(text, size, "\xFE\xFF"))
        return TreeBuilder("UTF-16").parse(text, size);
    return parseUtf8(text, size);
}

juce::ValueTree readUntrustedXmlFile(const juce::File& file)
{
    std::vector<char> bytes;
    if (!readRegularFile(file, bytes))
        return {};
    return parseUntrustedXml(bytes.data(), bytes.size());
}

juce::ValueTree parseStateBlock(const void* data, int sizeInBytes)
{
    constexpr juce::uint32 magic = 0x21324356; // "VC2!"
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt(data) != magic)
        return {};

    const auto storedLength = static_cast<int>(juce::ByteOrder::littleEndianInt(juce::addBytesToPointer(data, 4)));
    if (storedLength <= 0)
        return {};

    // The text ends at its terminating zero, or where the block ends; beyond the size limit it is
    // refused without looking further.
    const auto* text = static_cast<const char*>(data) + 8;
    auto size = juce::jmin(static_cast<size_t>(juce::jmin(sizeInBytes - 8, storedLength)), maxBytes + 1);
    if (const void* zero = std::memchr(text, 0, size))
        size = static_cast<size_t>(static_cast<const char*>(zero) - text);
    return parseUtf8(text, size);
}

} // namespace kestavon
