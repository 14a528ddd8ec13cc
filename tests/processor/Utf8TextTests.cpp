#include <JuceHeader.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>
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
        { "String::appendCharPointer (CharPointer_UTF8)", [](const std::string& b) {
              juce::String s;
              s.appendCharPointer(juce::CharPointer_UTF8(b.c_str()));
              return s; } },
        { "String::appendCharPointer (CharPointer_UTF8 start, end)", [](const std::string& b) {
              juce::String s;
              s.appendCharPointer(juce::CharPointer_UTF8(b.data()), juce::CharPointer_UTF8(b.data() + b.size()));
              return s; } },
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
    appended.appendCharPointer(juce::CharPointer_UTF8("a\x80" "b\xC0\x80"));
    EXPECT_EQ(appended.toStdString(), "Pad " + R + R + "1a" + R + "b" + R + R);
    EXPECT_EQ(juce::String(juce::CharPointer_UTF8("\x80\xE2\x82\xAC" "x"), 2).toStdString(), R + "\xE2\x82\xAC");
    EXPECT_EQ(juce::String::fromUTF8("\xE2\x82\xAC", 2).toStdString(), R);
}

// Long texts are read many bytes at a time where the processor allows it, short ones byte by byte:
// every byte of 0x80 or more followed by bytes from each sixteenth of the byte range (which is what
// decides the reading), and random runs of bytes, read the same in a long text, wherever they
// stand in it (across the edges of the pieces read at a time), as they do alone.
TEST(Utf8Text, BytesReadTheSameInALongTextAsAlone)
{
    const std::string around(200, 'a');
    // (String::fromUTF8 reads the same, but asserts in debug builds that its bytes are well-formed.)
    const auto read = [](const char* bytes, size_t size) {
        return juce::String(juce::CharPointer_UTF8(bytes), juce::CharPointer_UTF8(bytes + size)).toStdString();
    };
    // The bytes read in short pieces, cut before ASCII bytes (where no sequence or ill-formed part
    // goes on).
    const auto alone = [&read](const std::string& bytes) {
        std::string text;
        for (size_t start = 0; start < bytes.size();)
        {
            size_t end = std::min(bytes.size(), start + 24);
            while (end < bytes.size() && static_cast<unsigned char>(bytes[end]) >= 0x80)
                ++end;
            text += read(bytes.data() + start, end - start);
            start = end;
        }
        return text;
    };
    // The bytes in a long text, made and appended to, read as they read alone.
    const auto check = [&](const std::string& bytes) {
        const auto expectedBytes = alone(bytes);
        for (const size_t at : std::initializer_list<size_t> { 30, 126, 158 })
        {
            const auto text = around.substr(0, at) + bytes + around.substr(at);
            const auto expected = around.substr(0, at) + expectedBytes + around.substr(at);
            if (read(text.data(), text.size()) != expected)
                return ::testing::AssertionFailure() << "at " << at;
            juce::String appended("x");
            appended.appendCharPointer(juce::CharPointer_UTF8(text.c_str()));
            if (appended.toStdString() != "x" + expected)
                return ::testing::AssertionFailure() << "appended, at " << at;
        }
        return ::testing::AssertionSuccess();
    };

    // The first and the last byte of each sixteenth of the range.
    std::vector<int> followers;
    for (int high = 0; high < 16; ++high)
        for (const int low : { 0x0, 0xF })
            if (const int byte = high * 16 + low; byte != 0)
                followers.push_back(byte);
    const int continuations[] = { 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xAF, 0xB0, 0xBF };
    for (int lead = 0x80; lead <= 0xFF; ++lead)
    {
        for (const int second : followers)
            EXPECT_TRUE(check({ static_cast<char>(lead), static_cast<char>(second) })) << std::hex << lead << " " << second;
        if (lead < 0xE0)
            continue;
        for (const int second : continuations)
            for (const int third : { 0x41, 0x80, 0xBF, 0xC0 })
            {
                const std::string triple { static_cast<char>(lead), static_cast<char>(second), static_cast<char>(third) };
                EXPECT_TRUE(check(triple)) << std::hex << lead << " " << second << " " << third;
                if (lead < 0xF0 || (third & 0xC0) != 0x80)
                    continue;
                for (const int fourth : { 0x41, 0x80, 0xBF })
                    EXPECT_TRUE(check(triple + static_cast<char>(fourth))) << std::hex << lead << " " << second << " " << third << " " << fourth;
            }
    }

    // Mostly well-formed text of every width, with stray and misplaced bytes among it.
    juce::Random random(32);
    for (int run = 0; run < 300; ++run)
    {
        std::string bytes;
        const int length = 64 + random.nextInt(200);
        while (static_cast<int>(bytes.size()) < length)
        {
            const int kind = random.nextInt(10);
            if (kind < 3)
                bytes += static_cast<char>(0x20 + random.nextInt(0x5F));
            else if (kind < 8)
                bytes += juce::String::charToString(static_cast<juce::juce_wchar>(0x80 + random.nextInt(0x10FF7F))).toStdString();
            else
                bytes += static_cast<char>(0x80 + random.nextInt(0x80));
        }
        EXPECT_TRUE(check(bytes)) << juce::String::toHexString(bytes.data(), static_cast<int>(bytes.size()));
    }
}
