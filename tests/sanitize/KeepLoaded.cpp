// Linked into the test programs of the sanitizer build only. The player and the scanner load
// system libraries at run time and unload them again: libout123 loads its "alsa" output
// module with libasound, SANE's dll backend loads the "test" backend. LeakSanitizer checks
// at exit, when those libraries are gone; it can then neither see their global data (memory
// that only they still point to looks leaked) nor name their code in a report, so no
// suppression could name them. Holding one more reference that is never dropped keeps them
// mapped; the program still loads and unloads them as always.

#include <dlfcn.h>

#include <initializer_list>

namespace {

const bool kept = [] {
    for (const char* library : {"libasound.so.2", LUMORA_SANE_TEST_BACKEND}) {
        dlopen(library, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    }
    return true;
}();

} // namespace
