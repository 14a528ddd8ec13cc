#pragma once

#include <JuceHeader.h>

#include <memory>

namespace kestavon
{

// XML that comes from outside (a host's state block, a preset file) is checked before JUCE's
// parser sees it. The parser of this JUCE version loops forever on a processing instruction
// followed by text inside an element, and its text conversion reads past the end of a buffer
// that ends inside a UTF-8 sequence; it also keeps an attribute named twice in one element, and
// takes in text that is not well-formed UTF-8 (overlong forms, escapes of surrogates), which its
// strings then write out as a document that no longer reads back. Such input is refused
// (nullptr); this system never writes it.

// The document in text, or nullptr when the text holds a processing instruction anywhere but in
// the declaration that opens it, does not parse, names an attribute twice in one element, or
// holds a name or value that is not well-formed text (also through a character escape).
std::unique_ptr<juce::XmlElement> parseUntrustedXml(const juce::String& text);

// The document in a file (UTF-8, optionally with a byte-order mark, or UTF-16 with one), or
// nullptr when the file cannot be read, is not well-formed text or fails as above. External entities
// are not resolved against the file's folder.
std::unique_ptr<juce::XmlElement> parseUntrustedXmlFile(const juce::File& file);

// The document in a block written by copyXmlToBinary ("VC2!", length, UTF-8 text, zero), or
// nullptr when the block is not one, its text is not well-formed UTF-8, or it fails as above.
std::unique_ptr<juce::XmlElement> parseStateBlock(const void* data, int sizeInBytes);

} // namespace kestavon
