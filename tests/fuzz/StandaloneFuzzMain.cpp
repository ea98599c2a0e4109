// Runs a fuzz target without libFuzzer: every file of the folders (or the files) named on the
// command line is fed to the target once, after an empty input. A crash, a failed check or an
// escaping exception ends the run abnormally, so a test that runs a corpus this way fails.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> InputsOf(const fs::path& arg)
{
    std::vector<fs::path> inputs;
    std::error_code ec;
    if (fs::is_directory(arg, ec)) {
        for (const auto& entry : fs::recursive_directory_iterator(arg)) {
            if (entry.is_regular_file()) inputs.push_back(entry.path());
        }
        std::sort(inputs.begin(), inputs.end());
    } else if (fs::is_regular_file(arg, ec)) {
        inputs.push_back(arg);
    }
    return inputs;
}

bool RunFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const uint8_t none = 0;
    const uint8_t* data = bytes.empty() ? &none : reinterpret_cast<const uint8_t*>(bytes.data());
    LLVMFuzzerTestOneInput(data, bytes.size());
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s corpus_folder_or_file...\n", argv[0]);
        return 2;
    }
    const uint8_t none = 0;
    LLVMFuzzerTestOneInput(&none, 0);
    size_t runs = 1;
    for (int i = 1; i < argc; ++i) {
        const std::vector<fs::path> inputs = InputsOf(argv[i]);
        if (inputs.empty()) {
            std::fprintf(stderr, "%s: no inputs in %s\n", argv[0], argv[i]);
            return 2;
        }
        for (const fs::path& input : inputs) {
            if (!RunFile(input)) {
                std::fprintf(stderr, "%s: cannot read %s\n", argv[0], input.c_str());
                return 2;
            }
            ++runs;
        }
    }
    std::printf("%s: %zu inputs run\n", argv[0], runs);
    return 0;
}
