/*
 * Lists every resource the catalogue must hold, and gives helpers to find and read each one's
 * source file. expectedResources builds the list on its first call and returns the same vector
 * afterwards. Tests walk it in order and compare entry i with catalogue entry i. sourcePath
 * chooses the folder from the resource's kind using directory macros the build must define, and
 * readFile loads the file's bytes so tests can compare them with the embedded copy.
 */
#pragma once

// The resources as the catalogue must list them, in catalogue order, with where each one's
// source file lies on disk and, for images, the pixel size the editor's layout is drawn for.

#include <cstddef>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kestavon::test
{
// Chooses which source folder a resource is read from and which format checks the tests apply to
// it.
enum class ResourceKind
{
    image,
    font,
    waveTableSet
};

struct ExpectedResource
{
    // The name the catalogue is searched by; in every entry below it is the file name with each
    // dot replaced by an underscore, as in "com.quellhaven.waveData.dat" and
    // "com_quellhaven_waveData_dat".
    const char* identifier;
    // The name of the file on disk, which the catalogue must also report as the resource's
    // original filename.
    const char* fileName;
    ResourceKind kind;
    // Pixel size checked against the PNG header; fonts and wave-table sets leave both at zero and
    // are never checked for it.
    int width = 0, height = 0;
};

// Short aliases so that each row of the table below stays on one line.
inline constexpr ResourceKind png = ResourceKind::image;
inline constexpr ResourceKind ttf = ResourceKind::font;
inline constexpr ResourceKind dat = ResourceKind::waveTableSet;

inline const std::vector<ExpectedResource>& expectedResources()
{
    // A function-local static, so the vector is built once on first use and the returned reference
    // stays valid for the rest of the program. The rows follow the catalogue's own order rather
    // than any sorting: the wave-table sets sit among the images, and the 88 and 176 sets come
    // before the base set, so rows must not be reordered without changing the catalogue to match.
    static const std::vector<ExpectedResource> resources {
        { "dovrin_full_logo_png", "dovrin_full_logo.png", png, 600, 168 },
        { "dovrin_logo_png", "dovrin_logo.png", png, 96, 96 },
        { "dovrin_dot_01_png", "dovrin_dot_01.png", png, 96, 96 },
        { "dovrin_plugin_logo_01_png", "dovrin_plugin_logo_01.png", png, 856, 112 },
        { "dovrin_knob_top_01_png", "dovrin_knob_top_01.png", png, 256, 256 },
        { "dovrin_knob_base_01_png", "dovrin_knob_base_01.png", png, 256, 256 },
        { "dovrin_knob_base_light_01_png", "dovrin_knob_base_light_01.png", png, 256, 256 },
        { "dovrin_lever_on_01_png", "dovrin_lever_on_01.png", png, 256, 256 },
        { "dovrin_lever_on_green_01_png", "dovrin_lever_on_green_01.png", png, 256, 256 },
        { "dovrin_lever_off_01_png", "dovrin_lever_off_01.png", png, 256, 256 },
        { "dovrin_lever_up_01_png", "dovrin_lever_up_01.png", png, 256, 256 },
        { "dovrin_lever_middle_01_png", "dovrin_lever_middle_01.png", png, 256, 256 },
        { "dovrin_lever_down_01_png", "dovrin_lever_down_01.png", png, 256, 256 },
        { "dovrin_lever_base_01_png", "dovrin_lever_base_01.png", png, 256, 256 },
        { "dovrin_lever_base_light_01_png", "dovrin_lever_base_light_01.png", png, 256, 256 },
        { "dovrin_save_01_png", "dovrin_save_01.png", png, 160, 160 },
        { "dovrin_save_light_01_png", "dovrin_save_light_01.png", png, 160, 160 },
        { "dovrin_save_light_up_01_png", "dovrin_save_light_up_01.png", png, 160, 160 },
        { "dovrin_settings_01_png", "dovrin_settings_01.png", png, 160, 160 },
        { "dovrin_settings_light_01_png", "dovrin_settings_light_01.png", png, 160, 160 },
        { "dovrin_settings_light_up_01_png", "dovrin_settings_light_up_01.png", png, 160, 160 },
        { "dovrin_about_01_png", "dovrin_about_01.png", png, 160, 160 },
        { "dovrin_about_light_01_png", "dovrin_about_light_01.png", png, 160, 160 },
        { "dovrin_about_light_up_01_png", "dovrin_about_light_up_01.png", png, 160, 160 },
        { "dovrin_lfo_knob_top_01_png", "dovrin_lfo_knob_top_01.png", png, 348, 348 },
        { "dovrin_lfo_knob_top_only_png", "dovrin_lfo_knob_top_only.png", png, 240, 240 },
        { "dovrin_lfo_knob_base_0_png", "dovrin_lfo_knob_base_0.png", png, 240, 240 },
        { "dovrin_lfo_knob_base_1_png", "dovrin_lfo_knob_base_1.png", png, 240, 240 },
        { "dovrin_lfo_knob_base_2_png", "dovrin_lfo_knob_base_2.png", png, 240, 240 },
        { "dovrin_lfo_knob_base_3_png", "dovrin_lfo_knob_base_3.png", png, 240, 240 },
        { "dovrin_lfo_knob_base_4_png", "dovrin_lfo_knob_base_4.png", png, 240, 240 },
        { "dovrin_lfo_knob_base_5_png", "dovrin_lfo_knob_base_5.png", png, 240, 240 },
        { "dovrin_lfo_knob_base_6_png", "dovrin_lfo_knob_base_6.png", png, 240, 240 },
        { "dovrin_lfo_knob_base_7_png", "dovrin_lfo_knob_base_7.png", png, 240, 240 },
        { "dovrin_lfo_knob_base_light_0_png", "dovrin_lfo_knob_base_light_0.png", png, 240, 240 },
        { "dovrin_lfo_knob_base_light_1_png", "dovrin_lfo_knob_base_light_1.png", png, 240, 240 },
        { "dovrin_lfo_knob_base_light_2_png", "dovrin_lfo_knob_base_light_2.png", png, 240, 240 },
        { "dovrin_lfo_knob_base_light_3_png", "dovrin_lfo_knob_base_light_3.png", png, 240, 240 },
        { "dovrin_lfo_knob_base_light_4_png", "dovrin_lfo_knob_base_light_4.png", png, 240, 240 },
        { "dovrin_lfo_knob_base_light_5_png", "dovrin_lfo_knob_base_light_5.png", png, 240, 240 },
        { "dovrin_lfo_knob_base_light_6_png", "dovrin_lfo_knob_base_light_6.png", png, 240, 240 },
        { "dovrin_lfo_knob_base_light_7_png", "dovrin_lfo_knob_base_light_7.png", png, 240, 240 },
        { "dovrin_kestavon_01_png", "dovrin_kestavon_01.png", png, 1066, 170 },
        { "dovrin_qu1nd4r_256_png", "dovrin_qu1nd4r_256.png", png, 256, 256 },
        { "dovrin_arrow_left_png", "dovrin_arrow_left.png", png, 96, 96 },
        { "dovrin_arrow_right_png", "dovrin_arrow_right.png", png, 96, 96 },
        { "dovrin_metal_plate_01_png", "dovrin_metal_plate_01.png", png, 576, 232 },
        { "dovrin_kestavon_icon_png", "dovrin_kestavon_icon.png", png, 892, 892 },
        { "com_quellhaven_waveData_88_dat", "com.quellhaven.waveData_88.dat", dat },
        { "com_quellhaven_waveData_176_dat", "com.quellhaven.waveData_176.dat", dat },
        { "com_quellhaven_waveData_dat", "com.quellhaven.waveData.dat", dat },
        { "file_arrow_h_png", "file_arrow_h.png", png, 96, 96 },
        { "file_arrow_png", "file_arrow.png", png, 96, 96 },
        { "file_arrow_right_png", "file_arrow_right.png", png, 96, 96 },
        // The folder icons are drawn like the other list icons, at 96 x 96.
        { "file_folder_h_png", "file_folder_h.png", png, 96, 96 },
        { "file_folder_png", "file_folder.png", png, 96, 96 },
        { "file_fpreset_png", "file_fpreset.png", png, 96, 96 },
        { "file_preset_h_png", "file_preset_h.png", png, 96, 96 },
        { "file_preset_png", "file_preset.png", png, 96, 96 },
        { "Courier_Prime_ttf", "Courier_Prime.ttf", ttf },
        { "Courier_Prime_Bold_ttf", "Courier_Prime_Bold.ttf", ttf },
    };
    return resources;
}

// Joins the kind's folder with the file name; KESTAVON_IMAGE_DIR, KESTAVON_FONT_DIR and
// KESTAVON_WAVETABLE_DIR are not defined in this file and must come from the build.
inline std::string sourcePath (const ExpectedResource& resource)
{
    switch (resource.kind)
    {
        case ResourceKind::image:
            return std::string (KESTAVON_IMAGE_DIR) + "/" + resource.fileName;
        case ResourceKind::font:
            return std::string (KESTAVON_FONT_DIR) + "/" + resource.fileName;
        // Wave-table sets fall through to the return after the switch, and so does any value
        // outside the three listed kinds, so every path ends in a returned string.
        case ResourceKind::waveTableSet:
            break;
    }
    return std::string (KESTAVON_WAVETABLE_DIR) + "/" + resource.fileName;
}

// The whole file, or an empty vector when it cannot be read.
inline std::vector<char> readFile (const std::string& path)
{
    // Binary mode keeps the bytes free of newline translation. If the file cannot be opened, the
    // stream is in a failed state and the iterator pair below yields no characters, which gives
    // the empty vector.
    std::ifstream in (path, std::ios::binary);
    // istreambuf_iterator reads raw characters without skipping whitespace, so the vector holds
    // the file byte for byte.
    return std::vector<char> (std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>());
}
} // namespace kestavon::test
