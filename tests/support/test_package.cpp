#include "support/test_package.h"

#include <zip.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "document/package/file_operations.h"
#include "document/utf8_path.h"

namespace quirelane::test {

temp_dir::temp_dir() {
    // A new folder of a random name (as mkdtemp makes, on every system).
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 random{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = "quirelane-test-";
        for (int i = 0; i < 6; ++i) name += letters[random() % (sizeof letters - 1)];
        const std::filesystem::path path = std::filesystem::temp_directory_path() / name;
        std::error_code ec;
        if (std::filesystem::create_directory(path, ec)) {
            std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::replace, ec);
            path_ = path;
            return;
        }
        if (ec) throw std::runtime_error("cannot make a temporary folder: " + ec.message());
    }
    throw std::runtime_error("cannot make a temporary folder");
}

temp_dir::~temp_dir() {
    // Restoring the owner's rights first lets the folder be emptied even if a test made it
    // read-only. The error_code overloads keep a failed clean-up from throwing out of the
    // destructor.
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

void write_zip(const std::filesystem::path& path, const zip_entries& entries) {
    int code = 0;
    zip_t* z = zip_open(document::utf8_of(path).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!z) throw std::runtime_error("zip_open failed for " + path.string());
    for (const auto& [name, bytes] : entries) {
        // libzip never frees the buffer of an empty source: give it none.
        void* copy = bytes.empty() ? nullptr : std::malloc(bytes.size());
        if (copy) std::memcpy(copy, bytes.data(), bytes.size());
        zip_source_t* src = zip_source_buffer(z, copy, bytes.size(), copy ? 1 : 0);
        if (zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_GUESS) < 0) {
            zip_source_free(src);
            zip_discard(z);
            throw std::runtime_error("zip_file_add failed for " + name);
        }
    }
    if (zip_close(z) != 0) {
        std::string why = zip_strerror(z);
        zip_discard(z);
        throw std::runtime_error("zip_close failed: " + why);
    }
}

namespace {

std::string read_index(zip_t* z, zip_uint64_t i, zip_flags_t flags) {
    zip_stat_t st;
    zip_stat_index(z, i, 0, &st);
    zip_file_t* f = zip_fopen_index(z, i, flags);
    if (!f) throw std::runtime_error("zip_fopen_index failed");
    // An entry of 1000 bytes deflated to 200 gets a buffer of 200 with ZIP_FL_COMPRESSED and 1000
    // without it.
    std::string bytes(flags & ZIP_FL_COMPRESSED ? st.comp_size : st.size, '\0');
    const zip_int64_t n = zip_fread(f, bytes.data(), bytes.size());
    // Closing before the check releases the file after a failed read too. A short read then cuts
    // the buffer to the bytes received.
    zip_fclose(f);
    if (n < 0) throw std::runtime_error("zip_fread failed");
    bytes.resize(static_cast<std::size_t>(n));
    return bytes;
}

template <typename F>
auto with_zip(const std::filesystem::path& path, F&& f) {
    int code = 0;
    zip_t* z = zip_open(document::utf8_of(path).c_str(), ZIP_RDONLY, &code);
    if (!z) throw std::runtime_error("cannot open zip " + path.string());
    try {
        auto result = f(z);
        zip_discard(z);
        return result;
    } catch (...) {
        zip_discard(z);
        throw;
    }
}

}  // namespace

zip_entries read_zip(const std::filesystem::path& path) {
    return with_zip(path, [](zip_t* z) {
        zip_entries out;
        const zip_int64_t n = zip_get_num_entries(z, 0);
        for (zip_int64_t i = 0; i < n; ++i) {
            out.emplace_back(zip_get_name(z, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW),
                             read_index(z, static_cast<zip_uint64_t>(i), 0));
        }
        return out;
    });
}

bool is_whole_package(const std::filesystem::path& path) {
    try {
        // An archive that opens but has no entries does not count as whole.
        return !read_zip(path).empty();
    } catch (const std::exception&) {
        return false;
    }
}

std::string read_entry(const std::filesystem::path& path, const std::string& name) {
    return with_zip(path, [&](zip_t* z) {
        const zip_int64_t i = zip_name_locate(z, name.c_str(), 0);
        if (i < 0) throw std::runtime_error("no entry " + name + " in " + path.string());
        return read_index(z, static_cast<zip_uint64_t>(i), 0);
    });
}

std::string read_raw_entry(const std::filesystem::path& path, const std::string& name) {
    return with_zip(path, [&](zip_t* z) {
        const zip_int64_t i = zip_name_locate(z, name.c_str(), 0);
        if (i < 0) throw std::runtime_error("no entry " + name + " in " + path.string());
        // The flag makes libzip skip inflating and makes read_index size its buffer by the
        // compressed length.
        return read_index(z, static_cast<zip_uint64_t>(i), ZIP_FL_COMPRESSED);
    });
}

// The body goes in unescaped, so it must already be well-formed XML.
std::string main_part_xml(const std::string& body_xml) {
    return std::string(
               "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
               "<w:document xmlns:w=\"") +
           w_ns +
           "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
           "<w:body>" +
           body_xml + "</w:body></w:document>";
}

std::string styles_xml(const std::vector<std::pair<std::string, std::string>>& styles) {
    std::string xml =
        std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:styles xmlns:w=\"") + w_ns +
        "\">";
    bool first = true;
    for (const auto& [id, name] : styles) {
        xml += "<w:style w:type=\"paragraph\"";
        if (first) xml += " w:default=\"1\"";
        xml += " w:styleId=\"" + id + "\"><w:name w:val=\"" + name + "\"/></w:style>";
        first = false;
    }
    return xml + "</w:styles>";
}

std::string content_types_for_main(const std::string& main_content_type) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
           "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
           "<Default Extension=\"rels\" "
           "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
           "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
           "<Override PartName=\"/word/document.xml\" "
           "ContentType=\"" +
           main_content_type +
           "\"/>"
           "<Override PartName=\"/word/styles.xml\" "
           "ContentType=\"application/"
           "vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/></Types>";
}

void replace_entry(const std::filesystem::path& path, const std::string& name,
                   const std::string& bytes) {
    zip_entries entries = read_zip(path);
    const auto same = [&name](const auto& e) { return e.first == name; };
    if (auto e = std::find_if(entries.begin(), entries.end(), same); e != entries.end()) {
        e->second = bytes;
    } else {
        entries.emplace_back(name, bytes);
    }
    write_zip(path, entries);
}

void write_docx(const std::filesystem::path& path, const std::string& body_xml,
                const std::vector<std::pair<std::string, std::string>>& styles,
                const zip_entries& extra) {
    zip_entries entries = {
        {"[Content_Types].xml",
         content_types_for_main(
             "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml")},
        {"_rels/.rels",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" "
         "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
         "officeDocument\" Target=\"word/document.xml\"/></Relationships>"},
        {"word/_rels/document.xml.rels",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" "
         "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
         "Target=\"styles.xml\"/></Relationships>"},
        {"word/document.xml", main_part_xml(body_xml)},
        {"word/styles.xml", styles_xml(styles)},
    };
    entries.insert(entries.end(), extra.begin(), extra.end());
    write_zip(path, entries);
}

std::string para(const std::string& text, const std::string& style_id) {
    std::string xml = "<w:p>";
    // Paragraph properties have to come before the runs in a w:p. With both arguments empty, the
    // paragraph has no children.
    if (!style_id.empty()) xml += "<w:pPr><w:pStyle w:val=\"" + style_id + "\"/></w:pPr>";
    if (!text.empty()) xml += "<w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r>";
    return xml + "</w:p>";
}

std::string para_with(const std::string& properties, const std::string& text) {
    return "<w:p><w:pPr>" + properties + "</w:pPr><w:r><w:t>" + text + "</w:t></w:r></w:p>";
}

std::string in_table(const std::string& content) {
    return "<w:tbl><w:tr><w:tc>" + content + "</w:tc></w:tr></w:tbl>";
}

std::string body_inner_xml(const std::string& main_part) {
    const auto open = main_part.find("<w:body");
    if (open == std::string::npos) return {};
    // Searching for the bracket skips any attributes on the body tag. A slash just before it means
    // a self-closing body, which has no inner XML.
    const auto start = main_part.find('>', open);
    if (main_part[start - 1] == '/') return {};
    const auto end = main_part.find("</w:body>", start);
    // With the bracket at index 7 and the end tag at 14, this takes 14 - 7 - 1 = 6 characters from
    // index 8.
    return main_part.substr(start + 1, end - start - 1);
}

engine::run_request run_request(const std::filesystem::path& source, const std::string& style,
                                const std::filesystem::path& out,
                                const std::atomic<bool>& is_running, engine::run_receiver& receiver,
                                document::file_operations& files) {
    return {.source = source,
            .style_names = {style},
            .output_folder = [out] { return out; },
            .is_running = is_running,
            .receiver = receiver,
            .files = files};
}

std::vector<std::string> file_names(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        names.push_back(document::utf8_of(e.path().filename()));
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool makes_unnamed_files(const std::filesystem::path& folder) {
    auto& files = document::system_file_operations();
    const int dir = files.open_folder(document::utf8_of(folder).c_str());
    if (dir < 0) throw std::runtime_error("cannot open " + folder.string());
    const int fd = files.create_unnamed(dir, 0600);
    if (fd >= 0) ::close(fd);
    ::close(dir);
    return fd >= 0;
}

std::string file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace quirelane::test
