// How long JUCE's String takes to take in 4 KiB of text through each of its ways in for UTF-8
// bytes, on plain ASCII and on text of two-, three- and four-byte characters. The same source
// builds twice: kestavon_string_bench against the corrected String that every target compiles,
// kestavon_string_bench_unpatched against JUCE's String as installed, so that the two can be
// compared side by side (scripts are not needed: run both with the same filter).

#include <juce_core/juce_core.h>

#include <benchmark/benchmark.h>

#include <string>

namespace
{
constexpr int textBytes = 4096;

// 4 KiB of well-formed text, zero-terminated: ASCII only, or mixed widths.
std::string sampleText(bool multiByte)
{
    // "Grüße, Привет, 日本語, 🎹 " as UTF-8: one to four bytes a character.
    const std::string mixed = "Gr\xC3\xBC\xC3\x9F" "e, \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, "
                              "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E, \xF0\x9F\x8E\xB9 ";
    const std::string plain = "The quick brown fox jumps over the lazy dog. ";
    const auto& piece = multiByte ? mixed : plain;
    std::string text;
    while (text.size() + piece.size() <= static_cast<size_t>(textBytes))
        text += piece;
    while (text.size() < static_cast<size_t>(textBytes))
        text += ' ';
    return text;
}

// Argument 0: ASCII, 1: multi-byte text.
template <typename Make>
void run(benchmark::State& state, Make&& make)
{
    const auto text = sampleText(state.range(0) != 0);
    for (auto _ : state)
    {
        juce::String result = make(text);
        benchmark::DoNotOptimize(result.getCharPointer().getAddress());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * textBytes);
    state.SetLabel(state.range(0) != 0 ? "multi-byte" : "ascii");
}

void zeroTerminated(benchmark::State& state)
{
    run(state, [](const std::string& t) { return juce::String(t.c_str()); });
}

void utf8Pointer(benchmark::State& state)
{
    run(state, [](const std::string& t) { return juce::String(juce::CharPointer_UTF8(t.c_str())); });
}

void utf8PointerWithLimit(benchmark::State& state)
{
    run(state, [](const std::string& t) { return juce::String(juce::CharPointer_UTF8(t.c_str()), 1u << 20); });
}

void utf8Range(benchmark::State& state)
{
    run(state, [](const std::string& t) {
        return juce::String(juce::CharPointer_UTF8(t.data()), juce::CharPointer_UTF8(t.data() + t.size()));
    });
}

void fromUtf8Sized(benchmark::State& state)
{
    run(state, [](const std::string& t) { return juce::String::fromUTF8(t.data(), static_cast<int>(t.size())); });
}

void fromUtf8Terminated(benchmark::State& state)
{
    run(state, [](const std::string& t) { return juce::String::fromUTF8(t.c_str()); });
}

void stdString(benchmark::State& state)
{
    run(state, [](const std::string& t) { return juce::String(t); });
}

void appendBytes(benchmark::State& state)
{
    run(state, [](const std::string& t) {
        juce::String s("x");
        s += t.c_str();
        return s;
    });
}

void appendUtf8Pointer(benchmark::State& state)
{
    run(state, [](const std::string& t) {
        juce::String s("x");
        s.appendCharPointer(juce::CharPointer_UTF8(t.c_str()));
        return s;
    });
}

void appendUtf8Range(benchmark::State& state)
{
    run(state, [](const std::string& t) {
        juce::String s("x");
        s.appendCharPointer(juce::CharPointer_UTF8(t.data()), juce::CharPointer_UTF8(t.data() + t.size()));
        return s;
    });
}

// A String's own text appended to another: no bytes from outside.
void appendString(benchmark::State& state)
{
    const auto text = sampleText(state.range(0) != 0);
    const juce::String source(juce::CharPointer_UTF8(text.c_str()));
    run(state, [&source](const std::string&) {
        juce::String s("x");
        s += source;
        return s;
    });
}

#define KESTAVON_STRING_BENCH(name) BENCHMARK(name)->ArgName("multibyte")->Arg(0)->Arg(1)
KESTAVON_STRING_BENCH(zeroTerminated);
KESTAVON_STRING_BENCH(utf8Pointer);
KESTAVON_STRING_BENCH(utf8PointerWithLimit);
KESTAVON_STRING_BENCH(utf8Range);
KESTAVON_STRING_BENCH(fromUtf8Sized);
KESTAVON_STRING_BENCH(fromUtf8Terminated);
KESTAVON_STRING_BENCH(stdString);
KESTAVON_STRING_BENCH(appendBytes);
KESTAVON_STRING_BENCH(appendUtf8Pointer);
KESTAVON_STRING_BENCH(appendUtf8Range);
KESTAVON_STRING_BENCH(appendString);
} // namespace

BENCHMARK_MAIN();
