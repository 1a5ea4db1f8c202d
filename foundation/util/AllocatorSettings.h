#pragma once
// The allocator settings the program runs under, for main and for whatever measures the program
// as it runs (a benchmark); called once, before any thread is started.

namespace kestro {

void ApplyAllocatorSettings();

} // namespace kestro
