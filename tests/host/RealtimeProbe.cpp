/*
 * Replaces the process's malloc family and four pthread lock calls, forwarding each to the C
 * library, and counts each call made on a thread while that thread has a Scope alive.
 * watchPlugInCode must run first: it finds the loaded plug-in by path suffix, reads its ELF symbol
 * table from disk and keeps, sorted by start address, the runtime ranges of functions whose
 * demangled names count as own. For each counted call, note walks the caller's backtrace and also
 * counts the call as own if any frame lies in one of those ranges, keeping the first such stack.
 * counts symbolises that stack, and reset clears counters and stack between runs.
 */
#include "RealtimeProbe.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <elf.h>
#include <execinfo.h>
#include <link.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

// glibc's own entry points, which the replacements below forward to.
extern "C"
{
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void* __libc_valloc(size_t size);
void __libc_free(void* pointer);
}

namespace kestavon::host::realtime
{

namespace
{
// Stacks deeper than this are cut off, so an own function further down than 48 frames is not seen.
constexpr int maxFrames = 48;

// One own function's runtime address range, begin inclusive and end exclusive, with its demangled
// name.
struct Function
{
    uintptr_t begin, end;
    std::string name;
};

// Filled before any Scope exists and only read while one does.
std::vector<Function> ownFunctions;

// Set only by Scope; being thread_local, calls on other threads are never counted.
thread_local bool watching = false;
thread_local bool recording = false; // the unwinder itself may lock: do not count that

// Relaxed increments are enough because the counts are read only after the watched calls have
// finished.
std::atomic<long long> heapCalls { 0 }, lockCalls { 0 }, ownHeapCalls { 0 }, ownLockCalls { 0 };
void* firstOwnFrames[maxFrames];
// Zero means no own call has been seen since the last reset.
std::atomic<int> firstOwnDepth { 0 };

// upper_bound gives the first function starting after address, so only its predecessor can hold
// it. With ranges [100,150) and [200,260), address 170 yields [100,150) as the candidate, but 170
// ≥ 150 gives null, and address 99 has no predecessor.
const Function* functionAt(uintptr_t address)
{
    auto after = std::upper_bound(ownFunctions.begin(), ownFunctions.end(), address,
                                  [](uintptr_t a, const Function& f) { return a < f.begin; });
    if (after == ownFunctions.begin())
        return nullptr;
    const auto& candidate = *std::prev(after);
    return address < candidate.end ? &candidate : nullptr;
}

enum class Kind
{
    Heap,
    Lock
};

void note(Kind kind)
{
    if (! watching || recording)
        return;
    recording = true;

    (kind == Kind::Heap ? heapCalls : lockCalls).fetch_add(1, std::memory_order_relaxed);

    void* frames[maxFrames];
    // frames[0] lies in note itself, which is why the scan below starts at 1.
    const int depth = backtrace(frames, maxFrames);
    bool own = false;
    // Return addresses point after the call; step back into the calling instruction.
    for (int i = 1; i < depth && ! own; ++i)
        own = functionAt(reinterpret_cast<uintptr_t>(frames[i]) - 1) != nullptr;

    if (own)
    {
        (kind == Kind::Heap ? ownHeapCalls : ownLockCalls).fetch_add(1, std::memory_order_relaxed);
        // Only the first own stack is kept until reset clears the depth.
        if (firstOwnDepth.load() == 0)
        {
            std::copy(frames, frames + depth, firstOwnFrames);
            firstOwnDepth = depth;
        }
    }
    recording = false;
}

// __cxa_demangle returns a malloc'd string. A non-zero status, as for a plain C name, falls back
// to the input unchanged.
std::string demangle(const char* name)
{
    int status = 0;
    char* readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string result = status == 0 && readable != nullptr ? readable : name;
    std::free(readable);
    return result;
}

// A function's name as it starts after the return type that a template function's name is
// demangled with ("int kestavon::f<int>(int)" gives "kestavon::f<int>(int)").
std::string withoutReturnType(const std::string& name)
{
    // Angle-bracket depth keeps spaces inside template arguments from counting, and the scan stops
    // at the first top-level '(', so spaces in the parameter list are ignored too.
    int depth = 0;
    size_t start = 0;
    for (size_t i = 0; i < name.size() && !(name[i] == '(' && depth == 0); ++i)
    {
        if (name[i] == '<')
            ++depth;
        else if (name[i] == '>')
            --depth;
        else if (name[i] == ' ' && depth == 0)
            start = i + 1;
    }
    return name.substr(start);
}

// Of the guards compiled into the VST3 client, the layer that only hands the host's event and
// parameter lists and the wrapper's own processing through: the locks and heap calls below it
// are the host's and the wrapper's. Everything else of ours counts, the client's registry of live
// controllers (which locks) included.
bool isPassThrough(const std::string& name)
{
    // rfind with position 0 is a prefix test.
    for (const char* layer : { "kestavon::vst3client::ProcessGuard::", "kestavon::vst3client::EventView::",
                               "kestavon::vst3client::QueueView::", "kestavon::vst3client::ParameterChangesView::",
                               "kestavon::vst3client::Window::", "kestavon::vst3client::CallScoped<" })
        if (name.rfind(layer, 0) == 0)
            return true;
    return false;
}

bool isOwnName(const std::string& demangled)
{
    const auto name = withoutReturnType(demangled);
    // "juce::String::String(char const*)" matches neither prefix and gives false, while
    // "kestavon::SynthEngine::renderBlock(...)" gives true.
    return name.rfind("KestavonAudioProcessor::", 0) == 0 || (name.rfind("kestavon::", 0) == 0 && !isPassThrough(name));
}

// fileName is the input; path and base are filled in by findObject.
struct LoadedObject
{
    const char* fileName;
    std::string path;
    uintptr_t base = 0;
};

// Returning 1 stops dl_iterate_phdr at the first object whose path ends in "/" plus fileName and
// makes it return 1. A return of 0 therefore means no object matched.
int findObject(dl_phdr_info* info, size_t, void* data)
{
    auto& wanted = *static_cast<LoadedObject*>(data);
    const std::string name = info->dlpi_name != nullptr ? info->dlpi_name : "";
    const std::string suffix = std::string("/") + wanted.fileName;
    if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
    {
        wanted.path = name;
        wanted.base = info->dlpi_addr;
        return 1;
    }
    return 0;
}
} // namespace

int watchPlugInCode(const char* fileName)
{
    // Cleared first so that a repeated call replaces the list rather than adding to it.
    ownFunctions.clear();
    LoadedObject object { fileName };
    if (dl_iterate_phdr(findObject, &object) == 0)
        return 0;

    std::ifstream in(object.path, std::ios::binary);
    const std::vector<char> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (image.size() < sizeof(Elf64_Ehdr))
        return 0;
    const auto& header = *reinterpret_cast<const Elf64_Ehdr*>(image.data());
    // Rejects files that are not 64-bit ELF or whose section header table runs past the end of the
    // file read.
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64
        || header.e_shoff + header.e_shnum * sizeof(Elf64_Shdr) > image.size())
        return 0;
    const auto* sections = reinterpret_cast<const Elf64_Shdr*>(image.data() + header.e_shoff);

    for (int s = 0; s < header.e_shnum; ++s)
    {
        // Only the full symbol table is used, which also lists local functions. A stripped binary
        // has none and yields 0. A symbol table's sh_link names its string table.
        if (sections[s].sh_type != SHT_SYMTAB || sections[s].sh_link >= header.e_shnum)
            continue;
        const auto& names = sections[sections[s].sh_link];
        const auto* symbols = reinterpret_cast<const Elf64_Sym*>(image.data() + sections[s].sh_offset);
        const size_t count = sections[s].sh_size / sizeof(Elf64_Sym);
        for (size_t i = 0; i < count; ++i)
        {
            const auto& symbol = symbols[i];
            // Skips non-functions, functions with no size (no range to test), undefined symbols
            // and name offsets outside the string table.
            if (ELF64_ST_TYPE(symbol.st_info) != STT_FUNC || symbol.st_size == 0 || symbol.st_value == 0
                || symbol.st_name >= names.sh_size)
                continue;
            auto name = demangle(image.data() + names.sh_offset + symbol.st_name);
            if (isOwnName(name))
                ownFunctions.push_back({ object.base + symbol.st_value, object.base + symbol.st_value + symbol.st_size,
                                         std::move(name) });
        }
    }
    // functionAt's binary search depends on this order.
    std::sort(ownFunctions.begin(), ownFunctions.end(), [](const Function& a, const Function& b) { return a.begin < b.begin; });

    // The first backtrace loads the unwinder, which allocates: do that now, not while watching.
    void* frames[4];
    backtrace(frames, 4);
    return static_cast<int>(ownFunctions.size());
}

bool isPlugInCode(const std::string& demangledName)
{
    return isOwnName(demangledName);
}

bool watchesFunction(const char* demangledName)
{
    // A prefix match, so "KestavonAudioProcessor::processBlock" matches the full signature with
    // its parameters.
    return std::any_of(ownFunctions.begin(), ownFunctions.end(),
                       [demangledName](const Function& f) { return f.name.rfind(demangledName, 0) == 0; });
}

void reset()
{
    heapCalls = lockCalls = ownHeapCalls = ownLockCalls = 0;
    firstOwnDepth = 0;
}

Counts counts()
{
    Counts result;
    result.heapCalls = heapCalls;
    result.lockCalls = lockCalls;
    result.ownHeapCalls = ownHeapCalls;
    result.ownLockCalls = ownLockCalls;
    // Each frame is named by the first source that works: an own function, then the dynamic symbol
    // from dladdr, then the object file with its offset from the load base, then "?".
    for (int i = 0; i < firstOwnDepth; ++i)
    {
        const auto address = reinterpret_cast<uintptr_t>(firstOwnFrames[i]);
        std::string line;
        // Steps back one byte into the calling instruction, as note does.
        if (const auto* own = functionAt(address - 1))
            line = own->name;
        else if (Dl_info info {}; dladdr(firstOwnFrames[i], &info) != 0 && info.dli_sname != nullptr)
            line = demangle(info.dli_sname);
        else if (dladdr(firstOwnFrames[i], &info) != 0 && info.dli_fname != nullptr)
            line = std::string(info.dli_fname) + " +" + std::to_string(address - reinterpret_cast<uintptr_t>(info.dli_fbase));
        else
            line = "?";
        result.firstOwnStack += "  " + line + "\n";
    }
    return result;
}

Scope::Scope() { watching = true; }
Scope::~Scope() { watching = false; }

} // namespace kestavon::host::realtime

using kestavon::host::realtime::Kind;
using kestavon::host::realtime::note;

namespace
{
// The C library's lock calls, looked up past this program on first use (they have no other
// public name to link against).
template <typename Function>
Function* next(Function*& cached, const char* name)
{
    // RTLD_NEXT finds the next definition after this object, the C library's, so the call does not
    // loop back into the replacements. The result is cached after the first lookup.
    if (cached == nullptr)
        cached = reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
    return cached;
}

int (*realMutexLock)(pthread_mutex_t*) = nullptr;
int (*realMutexTryLock)(pthread_mutex_t*) = nullptr;
int (*realReadLock)(pthread_rwlock_t*) = nullptr;
int (*realWriteLock)(pthread_rwlock_t*) = nullptr;
} // namespace

// The replacements: every heap and lock call of the process, the plug-in's included, comes here.
extern "C"
{
void* malloc(size_t size) noexcept
{
    note(Kind::Heap);
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) noexcept
{
    note(Kind::Heap);
    return __libc_calloc(count, size);
}

void* realloc(void* pointer, size_t size) noexcept
{
    note(Kind::Heap);
    return __libc_realloc(pointer, size);
}

// Freeing null does nothing, so it is not counted.
void free(void* pointer) noexcept
{
    if (pointer != nullptr)
        note(Kind::Heap);
    __libc_free(pointer);
}

void* memalign(size_t alignment, size_t size) noexcept
{
    note(Kind::Heap);
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) noexcept
{
    note(Kind::Heap);
    // Forwarded to memalign, which takes the same arguments.
    return __libc_memalign(alignment, size);
}

void* valloc(size_t size) noexcept
{
    note(Kind::Heap);
    return __libc_valloc(size);
}

int posix_memalign(void** result, size_t alignment, size_t size) noexcept
{
    note(Kind::Heap);
    // The alignment must be a power of two of at least pointer size. On a 64-bit target 16 passes,
    // 4 fails the minimum, and 24 fails because 24 & 23 is 16. On error *result is left untouched.
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* memory = __libc_memalign(alignment, size);
    if (memory == nullptr)
        return ENOMEM;
    *result = memory;
    return 0;
}

int pthread_mutex_lock(pthread_mutex_t* mutex) noexcept
{
    note(Kind::Lock);
    return next(realMutexLock, "pthread_mutex_lock")(mutex);
}

int pthread_mutex_trylock(pthread_mutex_t* mutex) noexcept
{
    note(Kind::Lock);
    // Counted whether or not the lock is obtained.
    return next(realMutexTryLock, "pthread_mutex_trylock")(mutex);
}

int pthread_rwlock_rdlock(pthread_rwlock_t* lock) noexcept
{
    note(Kind::Lock);
    return next(realReadLock, "pthread_rwlock_rdlock")(lock);
}

int pthread_rwlock_wrlock(pthread_rwlock_t* lock) noexcept
{
    note(Kind::Lock);
    return next(realWriteLock, "pthread_rwlock_wrlock")(lock);
}
}
