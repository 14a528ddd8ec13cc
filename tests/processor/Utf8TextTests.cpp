#include <JuceHeader.h>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

// Every way JUCE builds a String from UTF-8 bytes gives well-formed text: each well-formed
// sequence as it stands, U+FFFD in place of each ill-formed part (a stray continuation byte, an
// overlong form, a lead byte that starts nothing, a sequence cut short), and never a byte written
// beyond the copy it sized (the sanitizer builds see that). Each case is repeated many times over,
// so that a copy sized for fewer bytes than it writes overruns its buffer by far.
TEST(Utf8Text, StringsFromUtf8BytesAreWellFormedAndKeepWellFormedTextAsItIs)
{
    const std::string replacement = "\xEF\xBF\xBD"; // U+FFFD
    const std::string R = replacement;
    const struct
    {
        const char* what;
        std::string bytes, text;
    } cases[] = {
        { "nothing", "", "" },
        { "ASCII", "Warm Pad 2", "Warm Pad 2" },
        { "accents", "Caf\xC3\xA9 cr\xC3\xA8me", "Caf\xC3\xA9 cr\xC3\xA8me" },
        { "euro sign", "\xE2\x82\xAC", "\xE2\x82\xAC" },
        { "four bytes", "\xF0\x9F\x8E\xB9", "\xF0\x9F\x8E\xB9" },
        { "first of two bytes, last code point", "\xC2\x80\xF4\x8F\xBF\xBF", "\xC2\x80\xF4\x8F\xBF\xBF" },
        // JUCE's String holds a surrogate of UTF-16 text without its pair this way: copies keep it.
        { "unpaired surrogate", "\xED\xA0\x80", "\xED\xA0\x80" },
        { "lone continuation byte", "a\x80", "a" + R },
        { "continuation bytes only", "\x80\xBF", R + R },
        { "overlong zero", "\xC0\x80", R + R },
        { "overlong letter", "\xC1\x81", R + R },
        { "overlong three bytes", "\xE0\x80\xAF", R + R + R },
        { "overlong four bytes", "\xF0\x80\x80\xAF", R + R + R + R },
        { "beyond U+10FFFF", "\xF4\x90\x80\x80", R + R + R + R },
        { "five-byte lead", "\xF8\x88\x80\x80\x80", R + R + R + R + R },
        { "six-byte lead", "\xFC\x84\x80\x80\x80\x80", R + R + R + R + R + R },
        { "FE and FF", "\xFE\xFF", R + R },
        { "cut short before a letter", "\xE2\x82x", R + "x" },
        { "cut short at the end", "ab\xF0\x9F\x8E", "ab" + R },
        { "lead byte alone at the end", "z\xC3", "z" + R },
    };

    constexpr auto unlimited = std::numeric_limits<size_t>::max();
    const struct
    {
        const char* how;
        std::function<juce::String(const std::string&)> make;
    } ways[] = {
        { "String (CharPointer_UTF8)", [](const std::string& b) { return juce::String(juce::CharPointer_UTF8(b.c_str())); } },
        { "String::fromUTF8 without a size", [](const std::string& b) { return juce::String::fromUTF8(b.c_str()); } },
        { "String::fromUTF8 with the size", [](const std::string& b) { return juce::String::fromUTF8(b.data(), (int) b.size()); } },
        { "String (CharPointer_UTF8, maxChars)", [](const std::string& b) { return juce::String(juce::CharPointer_UTF8(b.c_str()), unlimited); } },
        { "String (CharPointer_UTF8 start, end)", [](const std::string& b) {
              return juce::String(juce::CharPointer_UTF8(b.data()), juce::CharPointer_UTF8(b.data() + b.size())); } },
        { "String (StringRef)", [](const std::string& b) { return juce::String(juce::StringRef(b.c_str())); } },
        { "String (std::string)", [](const std::string& b) { return juce::String(b); } },
        { "String += const char*", [](const std::string& b) { juce::String s; s += b.c_str(); return s; } },
    };

    for (const auto& c : cases)
        for (const auto& way : ways)
        {
            SCOPED_TRACE(std::string(c.what) + ", " + way.how);
            std::string bytes, text;
            for (int i = 0; i < 64; ++i)
            {
                bytes += c.bytes;
                text += c.text;
            }
            EXPECT_EQ(way.make(c.bytes).toStdString(), c.text);
            EXPECT_EQ(way.make(bytes).toStdString(), text);
        }

    // Text ends at its first zero, also when a size reaches beyond it.
    const std::string zeroInside("0123456789\0" "abc", 14);
    for (const auto& way : ways)
        EXPECT_EQ(way.make(zeroInside).toStdString(), "0123456789") << way.how;

    // Appending keeps what is there; a limit counts an ill-formed part as one character; a size
    // that ends inside a character cuts it short.
    juce::String appended("Pad ");
    appended += "\xC0\x80" "1";
    EXPECT_EQ(appended.toStdString(), "Pad " + R + R + "1");
    EXPECT_EQ(juce::String(juce::CharPointer_UTF8("\x80\xE2\x82\xAC" "x"), 2).toStdString(), R + "\xE2\x82\xAC");
    EXPECT_EQ(juce::String::fromUTF8("\xE2\x82\xAC", 2).toStdString(), R);
}
