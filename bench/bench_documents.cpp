#include "bench_documents.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "body_text.h"
#include "document/c_handles.h"
#include "document/package/stored_entry_source.h"
#include "png_image.h"

namespace quirelane::bench {
namespace {

using document::zip_file_ptr;
using document::zip_ptr;

constexpr const char* main_part_name = "word/document.xml";
constexpr const char* main_rels_name = "word/_rels/document.xml.rels";
constexpr const char* content_types_name = "[Content_Types].xml";

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }

// Takes the uncompressed size from the archive's directory and inflates the entry with a single
// read of that length, so a short read counts as a failure just as an error does.
std::string read_entry(zip_t* archive, const char* name) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(archive, name, 0, &st) != 0) fail(std::string("base has no ") + name);
    zip_file_ptr file(zip_fopen(archive, name, 0));
    if (!file) fail(std::string("cannot read ") + name);
    std::string bytes(st.size, '\0');
    if (zip_fread(file.get(), bytes.data(), st.size) != static_cast<zip_int64_t>(st.size)) {
        fail(std::string("cannot read ") + name);
    }
    return bytes;
}

// Puts `insert` just before the last occurrence of `before` in `text`.
std::string insert_before_last(const std::string& text, const std::string& before,
                               const std::string& insert) {
    // The last match is the root's closing tag, so the insert becomes the root's last child:
    // "<T><x/></T>" with "</T>" splits at offset 7 and gives "<T><x/>", the insert, then "</T>".
    const auto at = text.rfind(before);
    if (at == std::string::npos) fail("base part lacks " + before);
    return text.substr(0, at) + insert + text.substr(at);
}

// The base's main part with its body content replaced by the generated elements; the body's
// final section properties stay last.
std::string generated_main_part(const std::string& base, const document_shape& shape) {
    const auto body_open = base.find("<w:body>");
    const auto section = base.rfind("<w:sectPr");
    if (body_open == std::string::npos || section == std::string::npos || section < body_open) {
        fail("base main part lacks <w:body> or its final <w:sectPr>");
    }
    std::string out = base.substr(0, body_open + std::string("<w:body>").size());
    body_text text(0x9E3779B97F4A7C15ULL);
    for (int h = 1; h <= shape.headings; ++h) {
        out += h == 1 && shape.long_heading_runs > 0
                   ? text.long_heading(shape.long_heading_runs, shape.long_heading_run_words)
                   : text.heading(h);
        for (int e = 1; e <= shape.elements_per_heading; ++e) {
            out += e % 10 == 0 ? text.table() : text.paragraph();
        }
    }
    for (int s = 1; s <= shape.section_ends; ++s) out += text.section_end(s);
    out += base.substr(section);
    return out;
}

// The name is relative to the main part's folder, as a relationship target must be; the archive
// entry itself needs "word/" in front.
std::string image_name(int i) { return "media/bench_image" + std::to_string(i) + ".png"; }

// Collects entries for a new archive and writes them out in close(). An entry added without a
// later close() does not reach the target file.
class archive_writer {
  public:
    explicit archive_writer(const std::filesystem::path& target) {
        int code = 0;
        out_.reset(zip_open(target.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code));
        if (!out_) fail("cannot create " + target.string());
    }

    // Adds `bytes`, which must outlive the call to close().
    void add_bytes(const std::string& name, const std::string& bytes) {
        // The final 0 leaves ownership of the buffer with the caller, so libzip neither copies nor
        // frees it.
        add(name, zip_source_buffer(out_.get(), bytes.data(), bytes.size(), 0), ZIP_CM_DEFLATE);
    }

    void add_copy(const std::string& name, zip_t* from, zip_uint64_t index, zip_int32_t method) {
        add(name, quirelane::document::stored_entry_source(out_.get(), from, index), method);
    }

    void close() {
        if (zip_close(out_.get()) != 0) fail(zip_strerror(out_.get()));
        // A successful zip_close has already freed the archive, so the handle is let go to avoid
        // freeing it twice. After a failure the archive still exists and stays owned.
        out_.release();
    }

  private:
    void add(const std::string& name, zip_source_t* src, zip_int32_t method) {
        if (!src) fail(zip_strerror(out_.get()));
        const zip_int64_t idx = zip_file_add(out_.get(), name.c_str(), src, ZIP_FL_ENC_UTF_8);
        if (idx < 0) {
            // libzip takes over the source only when the add succeeds; until then it has to be
            // freed here.
            zip_source_free(src);
            fail(zip_strerror(out_.get()));
        }
        if (zip_set_file_compression(out_.get(), static_cast<zip_uint64_t>(idx), method, 0) != 0) {
            fail(zip_strerror(out_.get()));
        }
    }

    zip_ptr out_;
};

}  // namespace

void write_bench_document(const std::filesystem::path& base, const document_shape& shape,
                          const std::filesystem::path& target) {
    int code = 0;
    zip_ptr in(zip_open(base.c_str(), ZIP_RDONLY, &code));
    if (!in) fail("cannot open " + base.string());

    const std::string main_part = generated_main_part(read_entry(in.get(), main_part_name), shape);
    std::string relationships = read_entry(in.get(), main_rels_name);
    std::string content_types = read_entry(in.get(), content_types_name);
    std::vector<std::string> images;
    for (int i = 1; i <= shape.images; ++i) {
        // 3 bytes a pixel, 512 pixels a row.
        const auto rows = static_cast<std::uint32_t>(shape.image_bytes / (512 * 3));
        // For 1 MiB the division 1048576 / 1536 gives 682 full rows, or 1047552 bytes of pixels.
        // The last argument changes with i, so the images do not share one value.
        images.push_back(noise_png(512, rows, 0xC0FFEEULL * 2 * static_cast<std::uint64_t>(i)));
        relationships = insert_before_last(
            relationships, "</Relationships>",
            "<Relationship Id=\"rIdBench" + std::to_string(i) +
                "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                "image\" Target=\"" +
                image_name(i) + "\"/>");
    }
    // One extension default covers all the images, so it is added once, and not at all for a shape
    // without images.
    if (shape.images > 0) {
        content_types = insert_before_last(
            content_types, "</Types>", "<Default Extension=\"png\" ContentType=\"image/png\"/>");
    }

    std::filesystem::create_directories(target.parent_path());
    // Declared after `in`, so it is destroyed first, while the base archive is still open.
    archive_writer out(target);
    const zip_int64_t count = zip_get_num_entries(in.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(in.get(), static_cast<zip_uint64_t>(i), 0, &st) != 0) {
            fail("cannot read the entries of " + base.string());
        }
        const std::string name = st.name;
        // Replacements go in at the position of the entry they replace, which keeps the base's
        // entry order.
        if (name == main_part_name) {
            out.add_bytes(name, main_part);
        } else if (name == main_rels_name) {
            out.add_bytes(name, relationships);
        } else if (name == content_types_name) {
            out.add_bytes(name, content_types);
        } else {
            out.add_copy(name, in.get(), static_cast<zip_uint64_t>(i),
                         static_cast<zip_int32_t>(st.comp_method));
        }
    }
    for (int i = 1; i <= shape.images; ++i) out.add_bytes("word/" + image_name(i), images[i - 1]);
    out.close();
}

}  // namespace quirelane::bench
