#pragma once

// Well-formed UTF-8 as the Unicode standard defines it: the range of a sequence's second byte
// depends on its first, so that overlong forms, encoded surrogates and code points above U+10FFFF
// are ill-formed. Plain C++ without JUCE: besides our own code, our copy of JUCE's String (made by
// JucePatches.cmake) builds every String from UTF-8 bytes through copyWellFormedPrefix and, for
// text that is not well-formed, wellFormedCopySize and writeWellFormedCopy below.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
 #include <immintrin.h>
 #define KESTAVON_UTF8_AVX2 1
#endif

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

// ---- the first `size` bytes of a text that are whole well-formed sequences ----

// Byte by byte: from `done`, up to the first ill-formed part, zero byte or sequence cut short by
// the end. Copies what it takes to `copy` (when not null) as it goes.
inline std::size_t scalarWellFormedPrefix(const unsigned char* bytes, std::size_t size, std::size_t done, bool surrogates,
                                          unsigned char* copy)
{
    const auto* const end = bytes + size;
    const auto* p = bytes + done;
    while (p < end)
    {
        const auto* const ascii = skipAscii(p, end);
        if (copy != nullptr)
            std::memcpy(copy + (p - bytes), p, static_cast<std::size_t>(ascii - p));
        p = ascii;
        if (p == end || *p == 0)
            break;
        const auto sequence =
            sequenceAt([p, end](std::size_t i) -> unsigned { return i < static_cast<std::size_t>(end - p) ? p[i] : 0; }, surrogates);
        if (!sequence.wellFormed)
            break;
        if (copy != nullptr)
            std::memcpy(copy + (p - bytes), p, sequence.length);
        p += sequence.length;
    }
    return static_cast<std::size_t>(p - bytes);
}

#if KESTAVON_UTF8_AVX2
// Thirty-two bytes at a time, after Keiser and Lemire's lookup method ("Validating UTF-8 in less
// than one instruction per byte", 2021). Each byte is checked against the one before it through
// three table lookups (the earlier byte's high and low four bits, its own high four bits), whose
// flags, ANDed, name what is wrong with the pair; the bytes two and three places before tell
// where a continuation byte must stand.
namespace lookup
{
enum : std::uint8_t
{
    tooShort = 1 << 0,   // a lead byte, or ASCII, where a continuation byte must follow: 11______ 0_______ or 11______ 11______
    tooLong = 1 << 1,    // a continuation byte after ASCII: 0_______ 10______
    overlong3 = 1 << 2,  // 11100000 100_____
    tooLarge = 1 << 3,   // above U+10FFFF: 11110100 1001____, 11110100 101_____, 11110101 to 11111111 then 1001____ or 101_____
    surrogate = 1 << 4,  // 11101101 101_____
    overlong2 = 1 << 5,  // 1100000_ 10______
    tooLarge1000 = 1 << 6, // 11110101 to 11111111 then 1000____
    overlong4 = 1 << 6,  // 11110000 1000____
    twoContinuations = 1 << 7, // 10______ 10______: right only as a sequence's third or fourth byte
    carry = tooShort | tooLong | twoContinuations, // the flags that the earlier byte's high bits alone decide
};

// By the earlier byte's high four bits.
constexpr std::uint8_t firstHigh[16] = {
    tooLong, tooLong, tooLong, tooLong, tooLong, tooLong, tooLong, tooLong,
    twoContinuations, twoContinuations, twoContinuations, twoContinuations,
    tooShort | overlong2,                                     // 1100____
    tooShort,                                                 // 1101____
    tooShort | overlong3 | surrogate,                         // 1110____
    tooShort | tooLarge | tooLarge1000 | overlong4,           // 1111____
};

// By the earlier byte's low four bits; `surrogates` leaves out the flag that refuses them.
constexpr std::uint8_t firstLow(int low, bool surrogates)
{
    switch (low)
    {
        case 0x0: return carry | overlong3 | overlong2 | overlong4;
        case 0x1: return carry | overlong2;
        case 0x2: case 0x3: return carry;
        case 0x4: return carry | tooLarge;
        case 0xD: return static_cast<std::uint8_t>(carry | tooLarge | tooLarge1000 | (surrogates ? 0 : surrogate));
        default: return carry | tooLarge | tooLarge1000;
    }
}

// By the byte's own high four bits.
constexpr std::uint8_t secondHigh[16] = {
    tooShort, tooShort, tooShort, tooShort, tooShort, tooShort, tooShort, tooShort,
    tooLong | overlong2 | twoContinuations | overlong3 | tooLarge1000 | overlong4, // 1000____
    tooLong | overlong2 | twoContinuations | overlong3 | tooLarge,                 // 1001____
    tooLong | overlong2 | twoContinuations | surrogate | tooLarge,                 // 1010____
    tooLong | overlong2 | twoContinuations | surrogate | tooLarge,                 // 1011____
    tooShort, tooShort, tooShort, tooShort,
};

struct Table
{
    std::uint8_t flags[16];
};

constexpr Table lowTable(bool surrogates)
{
    Table table {};
    for (int low = 0; low < 16; ++low)
        table.flags[low] = firstLow(low, surrogates);
    return table;
}

constexpr Table lowTables[2] = { lowTable(false), lowTable(true) };

__attribute__((target("avx2"))) inline __m256i broadcast(const std::uint8_t* sixteen)
{
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sixteen)));
}

__attribute__((target("avx2"))) inline __m256i highNibbles(__m256i v)
{
    return _mm256_and_si256(_mm256_srli_epi16(v, 4), _mm256_set1_epi8(0x0F));
}

// The bytes of `current` moved `n` places later, with the last bytes of `previous` in front.
template <int n>
__attribute__((target("avx2"))) inline __m256i earlier(__m256i current, __m256i previous)
{
    return _mm256_alignr_epi8(current, _mm256_permute2x128_si256(previous, current, 0x21), 16 - n);
}

// Where the bytes of `current` (with `previous` the 32 before them) break a rule: nonzero bytes.
__attribute__((target("avx2"))) inline __m256i errorsIn(__m256i current, __m256i previous, bool surrogates)
{
    const auto before1 = earlier<1>(current, previous);
    const auto flags = _mm256_and_si256(
        _mm256_and_si256(_mm256_shuffle_epi8(broadcast(firstHigh), highNibbles(before1)),
                         _mm256_shuffle_epi8(broadcast(lowTables[surrogates ? 1 : 0].flags), _mm256_and_si256(before1, _mm256_set1_epi8(0x0F)))),
        _mm256_shuffle_epi8(broadcast(secondHigh), highNibbles(current)));
    // A sequence's third byte stands two after a lead of 1110____ or more, its fourth three after
    // one of 11110___ or more: there, and only there, a continuation follows a continuation.
    const auto third = _mm256_subs_epu8(earlier<2>(current, previous), _mm256_set1_epi8(static_cast<char>(0xE0 - 0x80)));
    const auto fourth = _mm256_subs_epu8(earlier<3>(current, previous), _mm256_set1_epi8(static_cast<char>(0xF0 - 0x80)));
    const auto continuationNeeded = _mm256_and_si256(_mm256_or_si256(third, fourth), _mm256_set1_epi8(static_cast<char>(0x80)));
    return _mm256_xor_si256(continuationNeeded, flags);
}
} // namespace lookup

// Whether the bytes just before `done` leave a sequence waiting for continuation bytes.
inline bool endsInsideSequence(const unsigned char* bytes, std::size_t done)
{
    return (done >= 1 && bytes[done - 1] >= 0xC0) || (done >= 2 && bytes[done - 2] >= 0xE0) || (done >= 3 && bytes[done - 3] >= 0xF0);
}

// The bytes in groups of 128 (then 32): the groups are copied and checked as they stand, and the
// walk goes on byte by byte from the group that breaks a rule or holds a zero, and for the bytes
// after the last whole group.
__attribute__((target("avx2"))) inline std::size_t avx2WellFormedPrefix(const unsigned char* bytes, std::size_t size, bool surrogates,
                                                                        unsigned char* copy)
{
    const auto zero = _mm256_setzero_si256();
    auto previous = zero;
    std::size_t done = 0;
    for (const std::size_t group : { std::size_t { 128 }, std::size_t { 32 } })
    {
        for (; size - done >= group; done += group)
        {
            __m256i block[4];
            const std::size_t blocks = group / 32;
            for (std::size_t b = 0; b < blocks; ++b)
            {
                block[b] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + done + 32 * b));
                if (copy != nullptr)
                    _mm256_storeu_si256(reinterpret_cast<__m256i*>(copy + done + 32 * b), block[b]);
            }
            auto any = block[0], least = block[0];
            for (std::size_t b = 1; b < blocks; ++b)
            {
                any = _mm256_or_si256(any, block[b]);
                least = _mm256_min_epu8(least, block[b]);
            }
            // A zero ends the text: such a group is left to the byte-by-byte walk.
            auto errors = _mm256_cmpeq_epi8(least, zero);
            if (_mm256_movemask_epi8(any) == 0)
            {
                // Plain ASCII breaks a rule only where a sequence before it waits for more.
                if (endsInsideSequence(bytes, done))
                    break;
            }
            else
            {
                for (std::size_t b = 0; b < blocks; ++b)
                    errors = _mm256_or_si256(errors, lookup::errorsIn(block[b], b == 0 ? previous : block[b - 1], surrogates));
            }
            if (!_mm256_testz_si256(errors, errors))
                break;
            previous = block[blocks - 1];
        }
        if (size - done >= group)
            break; // stopped inside: the byte-by-byte walk takes it from here
    }
    // The last sequence before `done` may wait for continuation bytes beyond it: the byte-by-byte
    // walk goes on from its lead (at most three bytes back).
    std::size_t resume = done;
    for (std::size_t back = 1; back <= 3 && back <= done; ++back)
    {
        const auto byte = bytes[done - back];
        if (byte < 0x80)
            break;
        if (byte >= 0xC0)
        {
            resume = done - back;
            break;
        }
    }
    return scalarWellFormedPrefix(bytes, size, resume, surrogates, copy);
}

inline bool hasAvx2()
{
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}
#endif

// How many of the first `size` bytes at `bytes` are whole well-formed sequences: all of them for
// well-formed text; otherwise up to the first ill-formed part, zero byte, or sequence cut short by
// the end. Copies them to `copy` (when not null, with room for `size` bytes) in the same pass.
inline std::size_t copyWellFormedPrefix(const char* bytes, std::size_t size, bool surrogates, char* copy = nullptr)
{
    const auto* const from = reinterpret_cast<const unsigned char*>(bytes);
    auto* const to = reinterpret_cast<unsigned char*>(copy);
#if KESTAVON_UTF8_AVX2
    if (size >= 64 && hasAvx2())
        return avx2WellFormedPrefix(from, size, surrogates, to);
#endif
    return scalarWellFormedPrefix(from, size, 0, surrogates, to);
}

// ---- the well-formed copy of any text, with U+FFFD in place of each ill-formed part ----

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
