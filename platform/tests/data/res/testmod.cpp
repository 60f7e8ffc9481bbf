// A library with code of its own (libtestmod.so): what it allocates with
// LocalAlloc lives in its own local heap. Built without tail calls, so that
// LocalAlloc sees this library, not its caller, as the caller.
#include "windows.h"

extern "C" {

EXPORT HLOCAL TESTMOD_ALLOC(UINT size) { return LocalAlloc(LHND, size); }
EXPORT void *TESTMOD_LOCK(HLOCAL h) { return LocalLock(h); }
EXPORT BOOL TESTMOD_UNLOCK(HLOCAL h) { return LocalUnlock(h); }
EXPORT HLOCAL TESTMOD_FREE(HLOCAL h) { return LocalFree(h); }
EXPORT UINT TESTMOD_SIZE(HLOCAL h) { return LocalSize(h); }
EXPORT int TESTMOD_ANSWER(void) { return 42; }

}
