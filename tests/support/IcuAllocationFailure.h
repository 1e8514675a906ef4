#pragma once

#include <unicode/ubrk.h>
#include <unicode/uclean.h>

#include <atomic>
#include <cstdlib>

namespace testsupport {

// ICU's allocations fail while one of these lives, so its real failure paths are reached
// (ubrk_open answers U_MEMORY_ALLOCATION_ERROR), and work again once it is gone. ICU takes memory functions at any time;
// these hand everything else on to the C library, as ICU's own do, so what it allocated
// before is freed alike.
class IcuAllocationFailure {
public:
    IcuAllocationFailure()
    {
        // ICU keeps the outcome of loading its data for good: loaded first, only what comes
        // after fails.
        UErrorCode status = U_ZERO_ERROR;
        const UChar text[] = {u'a'};
        ubrk_close(ubrk_open(UBRK_CHARACTER, "", text, 1, &status));
        failing() = install();
    }
    ~IcuAllocationFailure() { failing() = false; }
    IcuAllocationFailure(const IcuAllocationFailure&) = delete;
    IcuAllocationFailure& operator=(const IcuAllocationFailure&) = delete;

    // Whether ICU took the functions; without them nothing fails.
    bool Active() const { return failing(); }

private:
    static std::atomic<bool>& failing()
    {
        static std::atomic<bool> on = false;
        return on;
    }
    static void* allocate(const void*, size_t size) { return failing() ? nullptr : std::malloc(size); }
    static void* reallocate(const void*, void* p, size_t size) { return failing() ? nullptr : std::realloc(p, size); }
    static void release(const void*, void* p) { std::free(p); }
    static bool install()
    {
        UErrorCode status = U_ZERO_ERROR;
        u_setMemoryFunctions(nullptr, allocate, reallocate, release, &status);
        return U_SUCCESS(status);
    }
};

}  // namespace testsupport
