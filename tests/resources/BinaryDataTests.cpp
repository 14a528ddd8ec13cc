/*
 * Checks the embedded-resource catalogue against the list in ResourceFiles.h: identifiers, file
 * names and order must match, each lookup must return exactly the bytes of the source file on
 * disk, and each block must be 16-byte aligned with a zero byte after it. Further tests look
 * inside the data. Images must be RGBA PNGs of the listed pixel size, and both fonts must start
 * with the TrueType version tag. Names outside the catalogue, including empty and null ones, must
 * give null data, size zero and no file name.
 */
#include "BinaryData.h"
#include "ResourceFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace
{
using kestavon::test::expectedResources;
using kestavon::test::ResourceKind;

// The standard eight-byte PNG file signature; every image resource must begin with it.
constexpr unsigned char pngSignature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };

// True only when data is non-null and holds at least prefixSize bytes equal to prefix, so a null
// or too-short resource fails the check instead of being read past its end.
bool startsWith (const char* data, int size, const unsigned char* prefix, int prefixSize)
{
    return data != nullptr && size >= prefixSize && std::memcmp (data, prefix, (size_t) prefixSize) == 0;
}

// Reads four bytes as an unsigned big-endian integer, the byte order PNG uses for its header
// fields; for example bytes 00 00 01 00 give 256.
std::uint32_t bigEndian32 (const char* bytes)
{
    // Going through unsigned char keeps bytes of 0x80 and above from sign-extending into the high
    // bits when they are shifted.
    const auto* b = reinterpret_cast<const unsigned char*> (bytes);
    return (std::uint32_t (b[0]) << 24) | (std::uint32_t (b[1]) << 16) | (std::uint32_t (b[2]) << 8) | b[3];
}

TEST (BinaryDataCatalogue, ListsEveryResourceInOrder)
{
    const auto& expected = expectedResources();
    // The count is asserted first so the loop below cannot index past the end of either catalogue
    // array.
    ASSERT_EQ (BinaryData::namedResourceListSize, (int) expected.size());

    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE (expected[i].identifier);
        // Index i of the catalogue must hold entry i of the expected list, so any reordering fails
        // here.
        EXPECT_STREQ (BinaryData::namedResourceList[i], expected[i].identifier);
        EXPECT_STREQ (BinaryData::originalFilenames[i], expected[i].fileName);
        EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename (expected[i].identifier), expected[i].fileName);
    }
}

TEST (BinaryDataCatalogue, EveryIdentifierFindsTheExactBytesOfItsFile)
{
    for (const auto& resource : expectedResources())
    {
        SCOPED_TRACE (resource.identifier);
        const auto file = kestavon::test::readFile (kestavon::test::sourcePath (resource));
        ASSERT_FALSE (file.empty());

        // Starting at -1 shows whether the lookup wrote the size at all.
        int size = -1;
        const char* data = BinaryData::getNamedResource (resource.identifier, size);
        ASSERT_NE (data, nullptr);
        ASSERT_EQ (size, (int) file.size());
        EXPECT_EQ (std::memcmp (data, file.data(), file.size()), 0);
    }
}

TEST (BinaryDataCatalogue, EveryResourceIsSixteenByteAlignedAndZeroTerminated)
{
    // The wave-table sets are read in place as floats; the uncounted zero byte after each
    // resource lets text be read as a C string. Both ways of embedding must keep this layout.
    for (const auto& resource : expectedResources())
    {
        SCOPED_TRACE (resource.identifier);
        int size = 0;
        const char* data = BinaryData::getNamedResource (resource.identifier, size);
        ASSERT_NE (data, nullptr);
        EXPECT_EQ (reinterpret_cast<std::uintptr_t> (data) % 16, 0u);
        // data[size] is the byte just past the counted length, which must be the terminating zero.
        EXPECT_EQ (data[size], 0);
    }
}

TEST (BinaryDataCatalogue, NamedAccessAgreesWithTheDirectSymbols)
{
    const struct
    {
        const char* name;
        const char* data;
        int size;
    } cases[] = {
        { "dovrin_knob_top_01_png", BinaryData::dovrin_knob_top_01_png, BinaryData::dovrin_knob_top_01_pngSize },
        { "dovrin_kestavon_01_png", BinaryData::dovrin_kestavon_01_png, BinaryData::dovrin_kestavon_01_pngSize },
        { "com_quellhaven_waveData_dat", BinaryData::com_quellhaven_waveData_dat, BinaryData::com_quellhaven_waveData_datSize },
        { "Courier_Prime_Bold_ttf", BinaryData::Courier_Prime_Bold_ttf, BinaryData::Courier_Prime_Bold_ttfSize },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        int size = 0;
        // Compares pointers, not bytes: named access must hand out the very storage of the direct
        // symbol.
        EXPECT_EQ (BinaryData::getNamedResource (c.name, size), c.data);
        EXPECT_EQ (size, c.size);
    }
}

TEST (BinaryDataCatalogue, KnobTopIsAPngOfItsFileSize)
{
    int size = 0;
    const char* data = BinaryData::getNamedResource ("dovrin_knob_top_01_png", size);
    EXPECT_TRUE (startsWith (data, size, pngSignature, 8));
    EXPECT_EQ (size, (int) kestavon::test::readFile (std::string (KESTAVON_IMAGE_DIR) + "/dovrin_knob_top_01.png").size());
}

TEST (BinaryDataCatalogue, NamesOutsideTheCatalogueFindNothing)
{
    // "dovrin_logo_poH" has the same 31-based hash as "dovrin_logo_png": only a full name
    // match may return data.
    const char* names[] = { nullptr, "", "dovrin_knob_top_01", "dovrin_knob_top_01.png", "DOVRIN_LOGO_PNG",
                            "dovrin_logo_poH", "com.quellhaven.waveData.dat", "dovrin_knob_top_01_png_" };

    for (const char* name : names)
    {
        SCOPED_TRACE (name == nullptr ? "(null)" : name);
        // A non-zero starting value proves that a failed lookup resets the size to zero.
        int size = 1234;
        EXPECT_EQ (BinaryData::getNamedResource (name, size), nullptr);
        EXPECT_EQ (size, 0);
        EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename (name), nullptr);
    }
}

TEST (BinaryDataCatalogue, WaveTableSetsAreNamedByFileName)
{
    EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename ("com_quellhaven_waveData_dat"), "com.quellhaven.waveData.dat");
    EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename ("com_quellhaven_waveData_88_dat"), "com.quellhaven.waveData_88.dat");
    EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename ("com_quellhaven_waveData_176_dat"), "com.quellhaven.waveData_176.dat");
}

TEST (EmbeddedImages, EveryImageIsAPngOfItsListedSize)
{
    for (const auto& resource : expectedResources())
    {
        if (resource.kind != ResourceKind::image)
            continue;

        SCOPED_TRACE (resource.identifier);
        int size = 0;
        const char* data = BinaryData::getNamedResource (resource.identifier, size);
        ASSERT_TRUE (startsWith (data, size, pngSignature, 8));
        ASSERT_GE (size, 24);
        // Bytes 8 to 11 hold the first chunk's length and bytes 12 to 15 its type, which in a PNG
        // is always IHDR.
        EXPECT_EQ (std::string (data + 12, 4), "IHDR");
        // Width and height follow the IHDR type at bytes 16 and 20; they must equal the pixel size
        // the expected list gives the image.
        EXPECT_EQ (bigEndian32 (data + 16), (std::uint32_t) resource.width);
        EXPECT_EQ (bigEndian32 (data + 20), (std::uint32_t) resource.height);
        EXPECT_EQ (data[25], 6) << "colour type RGBA";
    }
}

TEST (EmbeddedFonts, BothFontsAreTrueType)
{
    // The sfnt version 0x00010000 that opens a TrueType font file.
    constexpr unsigned char trueTypeVersion[] = { 0, 1, 0, 0 };
    for (const char* name : { "Courier_Prime_ttf", "Courier_Prime_Bold_ttf" })
    {
        SCOPED_TRACE (name);
        int size = 0;
        const char* data = BinaryData::getNamedResource (name, size);
        EXPECT_TRUE (startsWith (data, size, trueTypeVersion, 4));
    }
    // Different sizes show the two identifiers do not resolve to the same font file.
    EXPECT_NE (BinaryData::Courier_Prime_ttfSize, BinaryData::Courier_Prime_Bold_ttfSize);
}
} // namespace
