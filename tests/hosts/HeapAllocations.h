#pragma once

// Counts the heap allocations the calling thread makes while it lives. The test program's own
// malloc, calloc, realloc and aligned allocations take the place of the C library's for every
// library in the process, the plug-ins a host test loads among them: JUCE allocates its buffers
// with malloc, which a count of operator new would miss.
class HeapAllocations
{
public:
    HeapAllocations();
    ~HeapAllocations();
    HeapAllocations(const HeapAllocations&) = delete;
    HeapAllocations& operator=(const HeapAllocations&) = delete;

    int count() const;

private:
    const bool wasCounting;
    const int start;
};
