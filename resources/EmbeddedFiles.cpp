// Pulls every resource file into read-only data by an assembler .incbin. The symbols carry the
// mangled names of the BinaryData arrays declared in BinaryData.h, so C++ code sees ordinary
// extern arrays. Each file starts on a 16-byte boundary (the wave-table sets are read as
// floats) and is followed by one zero byte that is not counted in its size. Like every symbol
// of ours, they stay inside the module that links them.
//
// The build only compiles this file for ELF and Mach-O targets; every other toolchain gets the
// same arrays as generated C++ sources (tools/embed).

#if defined(__ELF__)

 #define KESTAVON_EMBED(symbol, path, size)           \
    __asm__ (".pushsection .rodata,\"a\"\n"          \
             ".globl " symbol "\n"                   \
             ".hidden " symbol "\n"                  \
             ".type " symbol ", @object\n"           \
             ".size " symbol ", " #size "\n"         \
             ".balign 16\n" symbol ":\n"             \
             ".incbin \"" path "\"\n"                \
             ".byte 0\n"                             \
             ".popsection\n");

#elif defined(__APPLE__) && defined(__MACH__)

// Mach-O prefixes every C-level name with an underscore and knows neither .type nor .size.
 #define KESTAVON_EMBED(symbol, path, size)           \
    __asm__ (".pushsection __TEXT,__const\n"         \
             ".globl _" symbol "\n"                  \
             ".private_extern _" symbol "\n"         \
             ".p2align 4\n_" symbol ":\n"            \
             ".incbin \"" path "\"\n"                \
             ".byte 0\n"                             \
             ".popsection\n");

#else
 #error "The resources are embedded with .incbin into ELF or Mach-O sections; other targets take the generated sources."
#endif

#include "ResourceEmbedding.inc"
