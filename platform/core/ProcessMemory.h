#pragma once

// How the process's allocator hands out memory.
namespace ProcessMemory {

// From now on every block of a megabyte and more is mapped from the system on its own and given
// back when freed, and one that grows is moved by remapping its pages rather than by copying. A
// muxer's sample tables grow by a small step every thousand packets for the whole length of an
// edit; inside the allocator's arena every shorter copy stays behind, so an hour's edit kept about
// twice its tables. The allocator's own rule (raise this limit to the largest mapped block freed
// so far) sends exactly such tables into the arena. Called first thing in main.
void mapLargeBlocks();

} // namespace ProcessMemory
