#pragma once

#include <cstddef>
#include <cstdint>

// The entry function every fuzz target defines: libFuzzer calls it with each input, and so does the
// replay driver of the saved inputs (replay_main.cpp). Returns 0, or -1 for an input to leave out of
// the corpus.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
