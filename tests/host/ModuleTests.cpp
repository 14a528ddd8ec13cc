// The built module as the loader sees it: what it offers other code in the process, and whether a
// host that closes it (to load an updated build, or at the end of a scan) is really rid of it.

#include "HostHarness.h"
#include "RawVst3.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <elf.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <string_view>

using namespace kestavon::host;
using namespace kestavon::host::raw;

namespace
{

struct ElfSymbol
{
    std::string_view name; // inside the file's bytes
    unsigned char binding = 0;
    bool defined = false;
};

// The symbols of the module's table of `type` (SHT_DYNSYM or SHT_SYMTAB); empty when it has none.
std::vector<ElfSymbol> symbolTable(const std::vector<char>& file, Elf64_Word type)
{
    const auto fits = [&file](std::uint64_t offset, std::uint64_t size) {
        return offset <= file.size() && size <= file.size() - offset;
    };
    Elf64_Ehdr header {};
    if (!fits(0, sizeof header))
        return {};
    std::memcpy(&header, file.data(), sizeof header);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64
        || header.e_shentsize != sizeof(Elf64_Shdr) || !fits(header.e_shoff, std::uint64_t { header.e_shnum } * sizeof(Elf64_Shdr)))
        return {};
    const auto section = [&](std::size_t i) {
        Elf64_Shdr s {};
        std::memcpy(&s, file.data() + header.e_shoff + i * sizeof s, sizeof s);
        return s;
    };

    std::vector<ElfSymbol> symbols;
    for (std::size_t i = 0; i < header.e_shnum; ++i)
    {
        const auto table = section(i);
        if (table.sh_type != type || table.sh_entsize != sizeof(Elf64_Sym) || !fits(table.sh_offset, table.sh_size)
            || table.sh_link >= header.e_shnum)
            continue;
        const auto names = section(table.sh_link);
        if (!fits(names.sh_offset, names.sh_size))
            continue;
        for (std::uint64_t at = sizeof(Elf64_Sym); at + sizeof(Elf64_Sym) <= table.sh_size; at += sizeof(Elf64_Sym))
        {
            Elf64_Sym symbol {};
            std::memcpy(&symbol, file.data() + table.sh_offset + at, sizeof symbol);
            if (symbol.st_name >= names.sh_size)
                continue;
            const char* name = file.data() + names.sh_offset + symbol.st_name;
            symbols.push_back({ std::string_view(name, strnlen(name, names.sh_size - symbol.st_name)),
                                static_cast<unsigned char>(ELF64_ST_BIND(symbol.st_info)), symbol.st_shndx != SHN_UNDEF });
        }
    }
    return symbols;
}

std::string libraryPath()
{
    return std::filesystem::canonical(Module::libraryOf(builtBundle()).getFullPathName().toStdString()).string();
}

// Whether any part of the file is mapped into this process.
bool isMapped(const std::string& path)
{
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.size() > path.size() && line.compare(line.size() - path.size(), path.size(), path) == 0
            && line[line.size() - path.size() - 1] == ' ')
            return true;
    return false;
}

// What a host does with a loaded module: an instance that plays a note, and its editor made and
// closed again.
void use(Steinberg::IPluginFactory& factory)
{
    Plugin plugin(factory);
    EventList notes;
    notes.noteOn(0, 60);
    plugin.process(512, &notes);
    for (int block = 0; block < 8; ++block)
        plugin.process(512);
    if (auto* view = plugin.controller->createView(vst::ViewType::kEditor))
        view->release();
}

// Loads the module, uses it and closes it, then loads and uses it again. Writes what went wrong
// to the error output and answers whether all went right.
bool closesWhollyAndLoadsAfresh()
{
    const auto path = libraryPath();
    if (isMapped(path))
    {
        std::cerr << "the module was loaded before the test began\n";
        return false;
    }

    // A reference the first load leaves behind, as a careless host might: had the module stayed
    // loaded, its statics would still hold this factory and hand it out again.
    static Steinberg::IPluginFactory* leftBehind = nullptr;
    {
        Module first(builtBundle());
        use(first.factory());
        leftBehind = &first.factory();
        leftBehind->addRef();
    }
    bool allRight = true;
    const auto expect = [&allRight](bool holds, const char* otherwise) {
        if (!holds)
            std::cerr << otherwise << "\n";
        allRight = allRight && holds;
    };
    expect(!isMapped(path), "closed, the module stays mapped");
    {
        Module second(builtBundle());
        expect(&second.factory() != leftBehind, "the second load handed out the first load's factory: its statics survived the close");
        use(second.factory());
    }
    expect(!isMapped(path), "closed again, the module stays mapped");
    return allRight;
}

// The error output of a process in which JUCE, built for debugging, found nothing to complain of.
class WithoutJuceComplaints : public testing::MatcherInterface<const std::string&>
{
public:
    bool MatchAndExplain(const std::string& output, testing::MatchResultListener*) const override
    {
        return output.find("JUCE Assertion failure") == std::string::npos && output.find("Leaked objects detected") == std::string::npos;
    }
    void DescribeTo(std::ostream* os) const override { *os << "holds no JUCE assertion failure and no leak report"; }
};

} // namespace

// Symbols a module exports bind process-wide: a host that loads two builds of the plug-in (a
// packaged one and one of the user's) would have one use the other's code and tables. A unique
// symbol (STB_GNU_UNIQUE) binds so whatever the host asks, and it keeps the module loaded for good.
TEST(Module, ExportsOnlyItsEntryPointsAndNothingUnique)
{
    std::ifstream in(libraryPath(), std::ios::binary);
    std::vector<char> file(std::filesystem::file_size(libraryPath()));
    ASSERT_TRUE(in.read(file.data(), static_cast<std::streamsize>(file.size()))) << "cannot read " << libraryPath();

    const auto dynamic = symbolTable(file, SHT_DYNSYM);
    ASSERT_FALSE(dynamic.empty()) << "no dynamic symbol table in " << libraryPath();
    std::set<std::string> exported;
    for (const auto& symbol : dynamic)
        if (symbol.defined && symbol.binding != STB_LOCAL)
            exported.emplace(symbol.name);
    EXPECT_EQ(exported, (std::set<std::string> { "GetPluginFactory", "ModuleEntry", "ModuleExit" }));

    std::set<std::string> unique;
    for (const auto type : { SHT_DYNSYM, SHT_SYMTAB })
        for (const auto& symbol : symbolTable(file, type))
            if (symbol.binding == STB_GNU_UNIQUE)
                unique.emplace(symbol.name);
    EXPECT_EQ(unique, std::set<std::string> {});
}

// A host that closes the plug-in and loads an updated build must get the new code, with statics
// as a first load has them. Run in a process of its own, where no other test has loaded the module.
TEST(Module, ClosedAfterUseItLeavesNothingMappedAndLoadsAfresh)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(closesWhollyAndLoadsAfresh() ? 0 : 1), testing::ExitedWithCode(0),
                testing::MakeMatcher(new WithoutJuceComplaints));
}
