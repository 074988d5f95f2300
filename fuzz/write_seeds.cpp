// Writes the hostile-input test packages into a folder, as seeds for package_fuzzer, and their
// main parts as seeds for main_part_fuzzer. Usage: write_seeds PACKAGE_DIR MAIN_PART_DIR

#include <zip.h>

#include <iostream>

#include "support/hostile_fixtures.h"

int main(int argc, char** argv) {
    using namespace quirelane::test;
    if (argc != 3) {
        std::cerr << "usage: write_seeds PACKAGE_DIR MAIN_PART_DIR\n";
        return 2;
    }
    const std::filesystem::path packages = argv[1], main_parts = argv[2];
    std::filesystem::create_directories(packages);
    std::filesystem::create_directories(main_parts);
    int n = 0;
    for (const auto& group : {refused_packages(), refused_xml(), accepted_packages()}) {
        for (const hostile_fixture& f : group) {
            std::string name = "fixture-";
            for (char c : f.name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
            if (f.bytes.size() > 65536) continue;  // the fuzzers' length limit
            write_bytes(packages / (name + ".docx"), f.bytes);
            // The main part, when the package has one that can be read.
            zip_source_t* src =
                zip_source_buffer_create(f.bytes.data(), f.bytes.size(), 0, nullptr);
            if (zip_t* z = src ? zip_open_from_source(src, ZIP_RDONLY, nullptr) : nullptr) {
                zip_stat_t st;
                zip_file_t* file = zip_stat(z, "word/document.xml", ZIP_FL_NOCASE, &st) == 0
                                       ? zip_fopen(z, "word/document.xml", ZIP_FL_NOCASE)
                                       : nullptr;
                if (file && st.size <= 65536) {
                    std::string part(st.size, '\0');
                    if (zip_fread(file, part.data(), part.size()) ==
                        static_cast<zip_int64_t>(part.size())) {
                        write_bytes(main_parts / (name + ".xml"), part);
                    }
                }
                if (file) zip_fclose(file);
                zip_discard(z);
            } else if (src) {
                zip_source_free(src);
            }
            ++n;
        }
    }
    std::cout << n << " seeds\n";
}
