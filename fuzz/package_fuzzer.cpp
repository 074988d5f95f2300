// Whole package bytes: open, list the styles and split into a scratch folder.

#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quirelane::fuzz;
    const auto source = scratch() / "source.docx";
    write_file(source, std::string(reinterpret_cast<const char*>(data), size));
    split_package(source);
    return 0;
}
