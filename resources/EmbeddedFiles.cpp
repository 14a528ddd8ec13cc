// Pulls every resource file into read-only data by an assembler .incbin. The symbols carry the
// mangled names of the BinaryData arrays declared in BinaryData.h, so C++ code sees ordinary
// extern arrays. Each file starts on a 16-byte boundary (the wave-table sets are read as
// floats) and is followed by one zero byte that is not counted in its size.

#if ! defined(__ELF__)
 #error "The resources are embedded with .incbin into ELF sections; add the directives for this object format."
#endif

#define KESTAVON_EMBED(symbol, path, size)           \
    __asm__ (".pushsection .rodata,\"a\"\n"          \
             ".globl " symbol "\n"                   \
             ".type " symbol ", @object\n"           \
             ".size " symbol ", " #size "\n"         \
             ".balign 16\n" symbol ":\n"             \
             ".incbin \"" path "\"\n"                \
             ".byte 0\n"                             \
             ".popsection\n");

#include "ResourceEmbedding.inc"
