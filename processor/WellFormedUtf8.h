#pragma once

// Well-formed UTF-8 as the Unicode standard defines it: the range of a sequence's second byte
// depends on its first, so that overlong forms, encoded surrogates and code points above U+10FFFF
// are ill-formed. Plain C++ without JUCE: besides our own code, our copy of JUCE's String (made by
// JucePatches.cmake) builds every String from UTF-8 bytes through wellFormedCopy below.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

namespace kestavon::utf8
{

// What a text starts with: a well-formed sequence of `length` bytes, or its maximal ill-formed
// part (a byte that starts no sequence, or a lead byte with those continuation bytes that could
// still have completed it), which the standard replaces by one U+FFFD.
struct Sequence
{
    std::size_t length = 0;
    bool wellFormed = false;
};

// byteAt(i) is the text's byte i, 0 past its end. Byte i is read only when bytes 0 to i-1 have not
// settled the sequence, and 0 settles it: a zero-terminated text is never read beyond its zero.
// JUCE's String writes a surrogate of UTF-16 text without its pair as a three-byte sequence;
// `surrogates` lets it copy its own text.
template <typename ByteAt>
constexpr Sequence sequenceAt(ByteAt&& byteAt, bool surrogates = false)
{
    const unsigned lead = byteAt(0);
    if (lead < 0x80)
        return { 1, true };

    std::size_t length = 0;
    unsigned low = 0x80, high = 0xBF; // the second byte's range
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED && !surrogates ? 0x9F : 0xBF;
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    }
    else
        return { 1, false };

    const unsigned second = byteAt(1);
    if (second < low || second > high)
        return { 1, false };
    for (std::size_t i = 2; i < length; ++i)
        if ((byteAt(i) & 0xC0u) != 0x80)
            return { i, false };
    return { length, true };
}

// The text that starts at `text` and ends at its first zero byte, at `end` when that is not null,
// or after `maxCharacters` characters, whichever comes first.
struct Text
{
    static constexpr std::size_t unlimited = std::numeric_limits<std::size_t>::max();

    const char* text = nullptr;
    const char* end = nullptr;
    std::size_t maxCharacters = unlimited;
    bool surrogates = false;
};

// Past the ASCII bytes (none of them zero) at p, eight at a time, while eight remain before end.
inline const unsigned char* skipAscii(const unsigned char* p, const unsigned char* end)
{
    constexpr std::uint64_t highBits = 0x8080808080808080u, ones = 0x0101010101010101u;
    for (std::uint64_t word = 0; end - p >= 8; p += 8)
    {
        std::memcpy(&word, p, sizeof(word));
        if ((word & highBits) != 0 || ((word - ones) & highBits) != 0) // a byte of 0x80 or more, or a zero
            break;
    }
    return p;
}

// Calls emit(bytes, count) for the pieces of the well-formed copy of a text in turn: runs of its
// well-formed sequences as they stand, and U+FFFD for each ill-formed part. Returns how many of the
// text's bytes it took.
template <typename Emit>
std::size_t forEachPiece(const Text& source, Emit&& emit)
{
    static constexpr unsigned char replacement[] = { 0xEF, 0xBF, 0xBD }; // U+FFFD
    const auto* const start = reinterpret_cast<const unsigned char*>(source.text);
    if (start == nullptr)
        return 0;

    // Without a limit on characters the text's end is found first, and plain ASCII is passed over
    // a word at a time.
    const bool counted = source.maxCharacters != Text::unlimited;
    const auto* end = reinterpret_cast<const unsigned char*>(source.end);
    if (end == nullptr && !counted)
        end = start + std::strlen(source.text);

    const auto* p = start;
    const auto* run = start; // the well-formed bytes from here to p are not emitted yet
    for (std::size_t characters = 0; (!counted || characters < source.maxCharacters) && (end == nullptr || p < end) && *p != 0;
         ++characters)
    {
        if (!counted)
        {
            p = skipAscii(p, end);
            if (p == end || *p == 0)
                break;
        }
        const auto sequence = sequenceAt(
            [p, end](std::size_t i) -> unsigned { return end != nullptr && i >= static_cast<std::size_t>(end - p) ? 0 : p[i]; },
            source.surrogates);
        if (!sequence.wellFormed)
        {
            if (p != run)
                emit(run, static_cast<std::size_t>(p - run));
            emit(replacement, sizeof(replacement));
            run = p + sequence.length;
        }
        p += sequence.length;
    }
    if (p != run)
        emit(run, static_cast<std::size_t>(p - run));
    return static_cast<std::size_t>(p - start);
}

// The size of a text's well-formed copy: the text's bytes it takes, the bytes it has, and whether
// they are the same bytes.
struct CopySize
{
    std::size_t sourceBytes = 0, bytes = 0;
    bool verbatim = true;
};

inline CopySize wellFormedCopySize(const Text& source)
{
    CopySize size;
    size.sourceBytes = forEachPiece(source, [&size, &source](const unsigned char* bytes, std::size_t count) {
        size.verbatim = size.verbatim && bytes == reinterpret_cast<const unsigned char*>(source.text) + size.bytes;
        size.bytes += count;
    });
    return size;
}

// Writes the copy that wellFormedCopySize measured (size.bytes bytes, no terminator), and never
// more than that.
inline void writeWellFormedCopy(const Text& source, const CopySize& size, char* destination)
{
    if (size.verbatim)
    {
        std::memcpy(destination, source.text, size.bytes);
        return;
    }
    std::size_t written = 0;
    forEachPiece({ source.text, source.text + size.sourceBytes, source.maxCharacters, source.surrogates },
                     [&](const unsigned char* bytes, std::size_t count) {
                         if (count > size.bytes - written)
                         {
                             written = size.bytes; // (the walk is the one measured: not reached)
                             return;
                         }
                         std::memcpy(destination + written, bytes, count);
                         written += count;
                     });
}

} // namespace kestavon::utf8
