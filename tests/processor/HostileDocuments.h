#pragma once

// Documents built to hurt a state or preset reader: each is either refused whole or cleaned of
// what would reach a parameter without being its PARAM child. Shared by the tests, which check
// what each does to an instance, and the benchmark, which times them.

#include <string>
#include <vector>

namespace kestavon::hostile
{

struct Document
{
    const char* what;
    std::string (*text)(); // built on demand: one of them is large
    bool cleaned = false;  // else refused
};

// Every document below sets OSC1_1 to 50 where it is read at all; the cleaned ones set MIX_1 to 3.
inline std::string withBody(const std::string& before, const std::string& inside)
{
    return before + "<Kestavon><VERSION version=\"1.1\"/><PARAM id=\"OSC1_1\" value=\"50\"/>" + inside + "</Kestavon>";
}

inline std::string repeated(const std::string& piece, int count)
{
    std::string text;
    text.reserve(piece.size() * static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}

inline std::string manyAttributes(int count)
{
    std::string text = "<PARAM id=\"OSC1_2\"";
    for (int i = 0; i < count; ++i)
        text += " a" + std::to_string(i) + "=\"0\"";
    return text + "/>";
}

inline const std::vector<Document>& documents()
{
    static const std::vector<Document> all = {
        { "self-referential entity",
          [] { return withBody("<?xml version=\"1.0\"?><!DOCTYPE Kestavon [<!ENTITY e \"x&e;\">]>", "<PRESET preset_name=\"&e;\"/>"); } },
        { "50,000-deep nesting", [] { return withBody("", repeated("<a>", 50000) + repeated("</a>", 50000)); } },
        { "10,000 attributes", [] { return withBody("", manyAttributes(10000)); } },
        { "64 MB document", [] { return withBody("", "<!--" + std::string(64u << 20, ' ') + "-->"); } },
        { "broken UTF-8", [] { return withBody("", "<PRESET preset_name=\"Pad \xC3(\"/>"); } },
        // The parameter tree binds the last child that carries a parameter's id, whatever its tag.
        { "NaN in a child that is no PARAM",
          [] { return withBody("", "<PARAM id=\"MIX_1\" value=\"3\"/><FOO id=\"MIX_1\" value=\"nan\"/>"); }, true },
        { "PRESET child carrying a parameter id",
          [] { return withBody("", "<PARAM id=\"MIX_1\" value=\"3\"/><PRESET preset_name=\"Pad\" id=\"MIX_1\" value=\"7\"/>"); }, true },
    };
    return all;
}

} // namespace kestavon::hostile
