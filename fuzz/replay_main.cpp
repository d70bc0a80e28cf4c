// Replays a fuzz target's saved inputs without libFuzzer, so that they run as ordinary tests in every
// build: each argument is a file, a folder (each file in it, in name order) or a seed list
// "*_seeds.txt" of the command fuzzer, whose lines "name<TAB>arguments" become the named calls that
// target reads (the byte 0xC0, the name, a newline, the arguments; lines starting with # are notes).
// Every input goes to the target's entry function in turn, as the fuzzer would hand it over; the
// target stops the run itself on a fault it finds.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_entry.hpp"

namespace {

constexpr char kFirstNamedByte = static_cast<char>(0xC0);

bool read_file(const std::filesystem::path& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

std::vector<std::string> inputs_of_seed_list(const std::string& text)
{
    std::vector<std::string> inputs;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        const std::size_t tab = line.find('\t');
        if (line.empty() || line.front() == '#' || tab == std::string::npos)
            continue;
        inputs.push_back(kFirstNamedByte + line.substr(0, tab) + '\n' + line.substr(tab + 1));
    }
    return inputs;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::filesystem::path> files;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path path(argv[i]);
        if (std::filesystem::is_directory(path)) {
            std::vector<std::filesystem::path> inside;
            for (const auto& entry : std::filesystem::directory_iterator(path))
                if (entry.is_regular_file())
                    inside.push_back(entry.path());
            std::sort(inside.begin(), inside.end());
            files.insert(files.end(), inside.begin(), inside.end());
        } else {
            files.push_back(path);
        }
    }
    std::size_t replayed = 0;
    for (const std::filesystem::path& file : files) {
        std::string text;
        if (!read_file(file, text)) {
            std::fprintf(stderr, "replay: cannot read %s\n", file.c_str());
            return 1;
        }
        std::vector<std::string> inputs;
        if (file.filename().string().ends_with("_seeds.txt"))
            inputs = inputs_of_seed_list(text);
        else
            inputs.push_back(std::move(text));
        for (const std::string& input : inputs) {
            (void)LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
            ++replayed;
        }
    }
    if (replayed == 0) {
        std::fprintf(stderr, "replay: no inputs\n");
        return 1;
    }
    std::printf("replay: %zu inputs passed\n", replayed);
    return 0;
}
