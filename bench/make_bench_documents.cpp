// quirelane-bench-documents BASE.docx DIR: writes the benchmark's documents into DIR, built on
// the small real document BASE.
#include <exception>
#include <filesystem>
#include <iostream>
#include <vector>

#include "bench_documents.h"
#include "bench_set.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: quirelane-bench-documents BASE.docx DIR\n";
        return 2;
    }
    namespace qb = quirelane::bench;
    const std::filesystem::path base = argv[1];
    const std::filesystem::path dir = argv[2];
    try {
        const auto set = qb::bench_documents();
        std::vector<qb::bench_document> documents(set.begin(), set.end());
        documents.push_back(qb::sections_document());
        for (const qb::bench_document& d : documents) {
            qb::write_bench_document(base, d.shape, dir / d.file_name);
            std::cout << "wrote " << (dir / d.file_name).string() << " ("
                      << std::filesystem::file_size(dir / d.file_name) << " bytes)\n";
        }
    } catch (const std::exception& e) {
        std::cerr << "quirelane-bench-documents: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
