#pragma once

#include <JuceHeader.h>

#include <cstddef>

namespace kestavon
{

// State blocks and preset files come from outside (a host's project, a preset pack from
// anywhere), so they are read with expat, a parser built for untrusted input: linear time, no
// recursion, and every well-formedness rule checked (an attribute named twice, text that is not
// well-formed UTF-8, a reference to no character, an undefined entity). On top of that a document
// is refused when it has a document type declaration (which is where entities are declared) or a
// processing instruction (the XML declaration is none): this system never writes either. It is
// also refused when it is larger (counting every byte handed in, white space around the document
// too) or deeper, or holds more elements and attributes, than the limits below, which lie far
// above what this system writes: a state or preset is two levels deep, a few kilobytes, about
// ninety elements with one or two attributes each.
namespace documentLimits
{
constexpr size_t maxBytes = size_t { 512 } << 10;
constexpr int maxDepth = 32;
constexpr int maxNodes = 4096; // elements and attributes together
} // namespace documentLimits

// The document in `size` bytes of text, as a tree: one node per element, typed by its tag, with
// its attributes as text properties; text, comments and the declaration are left out. The text is
// UTF-8 (after an optional byte-order mark and white space) or UTF-16 after its byte-order mark; a
// declared encoding is not followed. An invalid tree when the text is refused.
juce::ValueTree parseUntrustedXml(const void* text, size_t size);

// The document in a file, or an invalid tree when the file is not a regular file (a FIFO or a
// device is never opened for reading, so it cannot block), is larger than the size limit, cannot
// be read, or its text is refused as above.
juce::ValueTree readUntrustedXmlFile(const juce::File& file);

// The document in a block written by copyXmlToBinary ("VC2!", length, UTF-8 text, zero), or an
// invalid tree when the block is not one or its text is refused as above. A stored length beyond
// the block reads the bytes present.
juce::ValueTree parseStateBlock(const void* data, int sizeInBytes);

} // namespace kestavon
