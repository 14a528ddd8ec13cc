#pragma once

#include <string>

// Counts heap operations and lock acquisitions made on one thread while a Scope is alive, and
// tells which of them came from the plug-in's own code (a call stack that passes through a
// function of KestavonAudioProcessor or of the kestavon namespace inside the loaded bundle)
// rather than from the host or JUCE's plug-in wrapper around it.
//
// It replaces malloc and friends and the pthread lock calls of this program, so it is only
// built where no sanitizer owns those already.
namespace kestavon::host::realtime
{

// Reads the symbol table of the loaded plug-in binary (whose path ends in fileName) and
// records where its own functions lie. Returns the number of functions found.
int watchPlugInCode(const char* fileName);

// Whether a function of that (demangled) name was among those found.
bool watchesFunction(const char* demangledName);

// Whether a function of that (demangled) name counts as the plug-in's own code.
bool isPlugInCode(const std::string& demangledName);

struct Counts
{
    long long heapCalls = 0, lockCalls = 0;       // every call made on the watched thread
    long long ownHeapCalls = 0, ownLockCalls = 0; // those with the plug-in's own code on the stack
    std::string firstOwnStack;                    // symbolised stack of the first own call
};

void reset();
Counts counts();

// While alive, counts the calls made on the thread that created it.
class Scope
{
public:
    Scope();
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
};

} // namespace kestavon::host::realtime
