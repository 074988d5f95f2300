#include "support/hostile_fixtures.h"

#include <zlib.h>

#include <fstream>
#include <random>
#include <stdexcept>

#include "document/wordml/style_list.h"
#include "engine/split_run.h"
#include "support/test_package.h"

namespace quirelane::test {
namespace {

// Zip numbers are little-endian, so the low byte goes first: 0x4B50 becomes 50 4B, the letters
// "PK". Bits above the low 16 are dropped without an error.
void put16(std::string& out, std::uint64_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
// The low half goes first, so 0x04034b50 comes out as 50 4B 03 04. A value past 32 bits is cut,
// which is why larger sizes need an entry's zip64 flag.
void put32(std::string& out, std::uint64_t v) {
    put16(out, v & 0xFFFF);
    put16(out, (v >> 16) & 0xFFFF);
}
void put64(std::string& out, std::uint64_t v) {
    put32(out, v & 0xFFFFFFFF);
    put32(out, v >> 32);
}

// In a 32-bit size or offset field this value tells a reader that the real number is in the zip64
// data.
constexpr std::uint32_t all_ones = 0xFFFFFFFF;
// DOS time keeps the hour in its top five bits: 12 << 11 is 0x6000. A fixed time and date make the
// same entries give the same archive bytes on each run.
constexpr std::uint16_t dos_time = 0x6000;  // 12:00:00
// Year, month and day are packed as 45 << 9 | 1 << 5 | 1, the year counted from 1980.
constexpr std::uint16_t dos_date = 0x5A21;  // 2025-01-01

// The zip64 extra field: a tag, the length of what follows (16 bytes, two 64-bit numbers), then
// the sizes. The uncompressed size comes first here, the reverse of the order in the headers. The
// entry's offset is not included, so the central directory still gives it in 32 bits.
std::string zip64_extra(const raw_entry& e) {
    std::string extra;
    put16(extra, 0x0001);
    put16(extra, 16);
    put64(extra, e.size);
    put64(extra, e.compressed_size);
    return extra;
}

// The header fields both headers share, from "version needed" to the name and extra lengths.
void put_common(std::string& out, const raw_entry& e, const std::string& name,
                const std::string& extra, bool zeroed_by_descriptor) {
    // The version a reader needs: 4.5 for zip64 entries, 2.0 for the rest.
    put16(out, e.zip64 ? 45 : 20);
    put16(out, e.flags);
    put16(out, e.method);
    put16(out, dos_time);
    put16(out, dos_date);
    // With a data descriptor the local header holds zero and the real CRC follows the data. The
    // central header is written with the flag off, so it carries the CRC in either case.
    put32(out, zeroed_by_descriptor ? 0 : e.crc);
    // A zip64 entry has all ones in both size fields even when a descriptor is used, because its
    // extra field holds the sizes in the local header as well. Zeros here would stop a reader from
    // looking there.
    if (e.zip64) {
        put32(out, all_ones);
        put32(out, all_ones);
    } else {
        put32(out, zeroed_by_descriptor ? 0 : e.compressed_size);
        put32(out, zeroed_by_descriptor ? 0 : e.size);
    }
    // These lengths must match the name and extra bytes that the caller appends right after the
    // header. Both fields are 16 bits wide, so either text has to stay below 65536 bytes.
    put16(out, name.size());
    put16(out, extra.size());
}

// Types are given by extension alone, with no Override for the main part, so the same text serves
// whatever main part name docx_entries is given.
const char* const content_types_xml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
    "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" "
    "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>";

// Writes a list of one relationship. An empty mode leaves TargetMode out, which means an internal
// target. The arguments go into the XML unescaped, so they must not hold quotes, ampersands or
// angle brackets.
std::string relationships_xml(const std::string& type, const std::string& target,
                              const std::string& mode = "") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
           "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
           "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
           "2006/relationships/" +
           type + "\" Target=\"" + target + "\"" +
           (mode.empty() ? "" : " TargetMode=\"" + mode + "\"") + "/></Relationships>";
}

std::string docx_bytes(const std::string& main_part) {
    return zip_archive(docx_entries(main_part));
}

// Two Heading1 paragraphs with text before the first and between them. It is built at run time
// during static initialisation, so functions that use it must not be called from another file's
// initialisers, which may run earlier.
const std::string sample_main =
    main_part_xml(para("Intro") + para("One", "Heading1") + para("Body") + para("Two", "Heading1"));

// The standard fixes the output of mt19937 for a given seed, so a fixture has the same bytes on
// each platform; a distribution object would lose that. Such bytes hardly compress.
std::string pseudo_random(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string bytes(n, '\0');
    for (char& c : bytes) c = static_cast<char>(gen() & 0xFF);
    return bytes;
}

// A package whose main part is `xml`.
hostile_fixture xml_case(std::string name, const std::string& xml,
                         std::vector<std::string> expected) {
    return {std::move(name), docx_bytes(xml), std::move(expected)};
}

// A valid package after `change` has altered its entries.
template <typename Change>
hostile_fixture package_case(std::string name, Change change, std::vector<std::string> expected,
                             const std::string& main_part = sample_main) {
    // The change runs on finished entries, just before they are written. Replacing an entry
    // through deflated_entry renews its CRC and sizes, while editing one field leaves the others
    // as they were, which is how a case gets its mismatch.
    std::vector<raw_entry> entries = docx_entries(main_part);
    change(entries);
    return {std::move(name), zip_archive(entries), std::move(expected)};
}

}  // namespace

std::uint32_t crc32_of(const std::string& bytes) {
    return static_cast<std::uint32_t>(
        ::crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// Compresses in a single call: the output is sized by deflateBound, so Z_FINISH has room to reach
// the end of the stream at once, and any other result is an error.
std::string deflate_raw(const std::string& bytes) {
    z_stream s{};
    // Negative window bits ask for a raw stream without the zlib header and checksum, which is the
    // form a zip entry holds.
    if (deflateInit2(&s, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2 failed");
    }
    std::string out(deflateBound(&s, bytes.size()), '\0');
    // zlib declares its input pointer non-const, but deflate does not write through it.
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    s.avail_in = static_cast<uInt>(bytes.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&s, Z_FINISH);
    out.resize(s.total_out);
    // The stream is released before the result is checked, so its memory is freed when the next
    // line throws too.
    deflateEnd(&s);
    if (rc != Z_STREAM_END) throw std::runtime_error("deflate failed");
    return out;
}

// Method 0 means the data is the content itself, so both sizes are equal.
raw_entry stored_entry(const std::string& name, const std::string& content) {
    raw_entry e;
    e.name = name;
    e.data = content;
    e.method = 0;
    e.crc = crc32_of(content);
    e.size = content.size();
    e.compressed_size = content.size();
    return e;
}

// The CRC and the uncompressed size describe the content before compression, so they are kept from
// stored_entry; the data, method and compressed size are replaced.
raw_entry deflated_entry(const std::string& name, const std::string& content) {
    raw_entry e = stored_entry(name, content);
    e.data = deflate_raw(content);
    e.method = 8;
    e.compressed_size = e.data.size();
    return e;
}

// Writes each entry's local header and data, then the central directory, then the end records. It
// does not check the fields against the data: sizes, CRC, flags and duplicate names go out as
// given, which the refused cases depend on. Offsets and directory positions are the exception,
// being measured from the output.
std::string zip_archive(const std::vector<raw_entry>& entries, bool zip64_end) {
    std::string out;
    std::vector<std::uint64_t> offsets;
    for (const raw_entry& e : entries) {
        // The offset has to be taken before the local header is written, because the central
        // directory points to the header's first byte.
        offsets.push_back(out.size());
        // Bit 3 of the flags says that the CRC and sizes follow the data.
        const bool descriptor = (e.flags & 0x0008) != 0;
        // A local_name makes the two headers disagree about the name; an empty one means that they
        // share e.name.
        const std::string& name = e.local_name.empty() ? e.name : e.local_name;
        const std::string extra = (e.zip64 ? zip64_extra(e) : std::string()) + e.extra;
        put32(out, 0x04034b50);
        put_common(out, e, name, extra, descriptor);
        out += name;
        out += extra;
        out += e.data;
        if (descriptor) {
            put32(out, 0x08074b50);
            put32(out, e.crc);
            // The descriptor's sizes are 64 bits wide for a zip64 entry and 32 bits otherwise. A
            // reader has to know which, since nothing in the descriptor tells it.
            if (e.zip64) {
                put64(out, e.compressed_size);
                put64(out, e.size);
            } else {
                put32(out, e.compressed_size);
                put32(out, e.size);
            }
        }
    }
    const std::uint64_t directory_offset = out.size();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const raw_entry& e = entries[i];
        const std::string extra = (e.zip64 ? zip64_extra(e) : std::string()) + e.extra;
        put32(out, 0x02014b50);
        put16(out, 0x031E);  // made by: Unix, zip 3.0
        put_common(out, e, e.name, extra, false);
        put16(out, 0);               // comment length
        put16(out, 0);               // disk
        put16(out, 0);               // internal attributes
        // The upper half holds the Unix mode, which a reader interprets through the Unix mark in
        // the "made by" field.
        put32(out, 0100644u << 16);  // external attributes: a regular file, rw-r--r--
        put32(out, offsets[i]);
        out += e.name;
        out += extra;
    }
    // This must be measured before the end records are appended, or they would count as part of
    // the directory.
    const std::uint64_t directory_size = out.size() - directory_offset;
    if (zip64_end) {
        const std::uint64_t record_offset = out.size();
        put32(out, 0x06064b50);
        // The record's length leaves out its first 12 bytes, the signature and this field. What
        // follows is 2 + 2 + 4 + 4 + 4 * 8 = 44 bytes.
        put64(out, 44);
        put16(out, 45);
        put16(out, 45);
        put32(out, 0);
        put32(out, 0);
        put64(out, entries.size());
        put64(out, entries.size());
        put64(out, directory_size);
        put64(out, directory_offset);
        // The locator has to sit directly before the ordinary end record, because a reader steps
        // back from there to find it, and from it the zip64 record.
        put32(out, 0x07064b50);
        put32(out, 0);
        put64(out, record_offset);
        put32(out, 1);
    }
    // The ordinary end record is 22 bytes and comes last. With zip64_end its counts, size and
    // offset are filled with ones, sending the reader to the zip64 record. Its final two bytes are
    // the comment length, zero here; accepted_packages patches them by position.
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, zip64_end ? 0xFFFF : entries.size());
    put16(out, zip64_end ? 0xFFFF : entries.size());
    put32(out, zip64_end ? all_ones : directory_size);
    put32(out, zip64_end ? all_ones : directory_offset);
    put16(out, 0);
    return out;
}

std::vector<raw_entry> docx_entries(const std::string& main_part,
                                    const std::string& main_part_name) {
    // For "word/document.xml" this gives "word/" and "document.xml", hence
    // "word/_rels/document.xml.rels". Without a slash, rfind returns npos and npos + 1 wraps to 0:
    // the folder is empty and the file is the whole name.
    const auto slash = main_part_name.rfind('/');
    const std::string folder = main_part_name.substr(0, slash + 1);
    const std::string file = main_part_name.substr(slash + 1);
    // The order matters: refused_packages removes the content types and the package relationships
    // by position, as the first and second entries.
    return {
        deflated_entry("[Content_Types].xml", content_types_xml),
        deflated_entry("_rels/.rels", relationships_xml("officeDocument", main_part_name)),
        deflated_entry(folder + "_rels/" + file + ".rels",
                       relationships_xml("styles", "styles.xml")),
        deflated_entry(main_part_name, main_part),
        deflated_entry(folder + "styles.xml",
                       styles_xml({{"Normal", "Normal"}, {"Heading1", "heading 1"}})),
    };
}

// Returns the first match on the central directory name and throws when there is none, so a
// misspelt name stops the test instead of leaving the package unchanged. The reference points into
// the vector and does not survive a push_back that reallocates.
raw_entry& entry_named(std::vector<raw_entry>& entries, const std::string& name) {
    for (raw_entry& e : entries) {
        if (e.name == name) return e;
    }
    throw std::runtime_error("no entry " + name);
}

void write_bytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // This also catches a file that could not be opened, since writing to such a stream leaves it
    // failed.
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::vector<hostile_fixture> refused_packages() {
    // The image lets a case damage an entry other than the XML parts. Its content is arbitrary
    // bytes, not a real picture.
    const std::string image = pseudo_random(3000, 7);
    const auto with_image = [&](std::vector<raw_entry>& entries) {
        entries.push_back(stored_entry("word/media/image1.png", image));
    };
    // The source of the cut archives. Half of it has lost the end record altogether; dropping 10
    // bytes keeps the first 12 of that record's 22, up to the entry counts, and loses the
    // directory's size and offset.
    const std::string docx = docx_bytes(sample_main);
    // The 64-bit type keeps products such as 2048 * mib from overflowing an int, and constexpr
    // lets the lambdas without captures use it.
    constexpr std::uint64_t mib = 1024 * 1024;

    // The phrases after a case's bytes are in says_in_order's form: the first has to open the
    // message, later ones follow in order, and "|" separates alternatives where library versions
    // differ in wording.
    std::vector<hostile_fixture> cases = {
        // Not a zip archive at all.
        {"empty file", "", {"not a .docx package", "empty"}},
        {"two bytes", "PK", {"not a .docx package", "not a zip archive"}},
        {"truncated zip",
         docx.substr(0, docx.size() / 2),
         {"not a .docx package", "not a zip archive"}},
        // Newer libzip finds the directory it points to inconsistent.
        {"end record cut short",
         docx.substr(0, docx.size() - 10),
         {"not a .docx package|damaged package", "not a zip archive|inconsistent"}},
        {"random bytes", pseudo_random(4096, 1), {"not a .docx package", "not a zip archive"}},
        {"flat XML renamed", sample_main, {"not a .docx package", "not a zip archive"}},
        {"OLE2 compound file",
         std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + pseudo_random(4088, 2),
         {"password-protected or legacy Word document", "OLE2 compound file"}},

        // Inconsistent archives.
        package_case(
            "local and central names differ",
            [](auto& es) { entry_named(es, "word/document.xml").local_name = "word/other.xml"; },
            {"damaged package", "word/document.xml"}),
        package_case(
            "duplicate entry name",
            [](auto& es) { es.push_back(deflated_entry("word/document.xml", sample_main)); },
            {"damaged package", "duplicate entry name", "word/document.xml"}),
        package_case(
            "duplicate entry name differing in case",
            [](auto& es) { es.push_back(deflated_entry("Word/Document.XML", sample_main)); },
            {"damaged package", "duplicate entry name", "Word/Document.XML"}),

        // Not a WordprocessingML package.
        package_case("no content types", [](auto& es) { es.erase(es.begin()); },
                     {"not a WordprocessingML document", "[Content_Types].xml"}),
        package_case("no package relationships", [](auto& es) { es.erase(es.begin() + 1); },
                     {"not a WordprocessingML document", "officeDocument relationship"}),
        package_case("no officeDocument relationship",
                     [](auto& es) {
                         // The main part is still in the package and is the target, but under the
                         // wrong relationship type. The entry is rebuilt whole, so its CRC and
                         // sizes stay right.
                         entry_named(es, "_rels/.rels") = deflated_entry(
                             "_rels/.rels", relationships_xml("styles", "word/document.xml"));
                     },
                     {"not a WordprocessingML document", "officeDocument relationship"}),
        package_case("external main part",
                     [](auto& es) {
                         entry_named(es, "_rels/.rels") = deflated_entry(
                             "_rels/.rels",
                             relationships_xml("officeDocument", "http://example.com/d.xml",
                                               "External"));
                     },
                     {"not a WordprocessingML document", "external target"}),
        package_case("missing main part",
                     [](auto& es) {
                         entry_named(es, "_rels/.rels") = deflated_entry(
                             "_rels/.rels",
                             relationships_xml("officeDocument", "word/missing.xml"));
                     },
                     {"not a WordprocessingML document", "word/missing.xml is missing"}),
        package_case("main part above the package root",
                     [](auto& es) {
                         // If the extra ".." steps were dropped at the root, this target would
                         // reach word/document.xml, which exists. Expecting it to be missing,
                         // quoted as written, rules that out.
                         entry_named(es, "_rels/.rels") = deflated_entry(
                             "_rels/.rels",
                             relationships_xml("officeDocument", "../../word/document.xml"));
                     },
                     {"not a WordprocessingML document", "../../word/document.xml is missing"}),
        xml_case("root is not w:document",
                 "<w:styles xmlns:w=\"" + std::string(w_ns) + "\"><w:body/></w:styles>",
                 {"not a WordprocessingML document", "w:document"}),
        xml_case("w:document in another namespace",
                 "<w:document xmlns:w=\"urn:x\"><w:body/></w:document>",
                 {"not a WordprocessingML document", "w:document"}),
        xml_case("no w:body", "<w:document xmlns:w=\"" + std::string(w_ns) + "\"/>",
                 {"not a WordprocessingML document", "no w:body"}),

        // Damaged entries.
        package_case("wrong CRC in the main part",
                     [](auto& es) { entry_named(es, "word/document.xml").crc ^= 1; },
                     {"damaged package", "CRC error in word/document.xml"}),
        package_case("wrong CRC in an image",
                     [&](auto& es) {
                         // The image has to be added before entry_named is called, because
                         // push_back may move the entries and leave an earlier reference dangling.
                         with_image(es);
                         // Flipping one bit makes the value differ from the true CRC whatever the
                         // content is. Both headers get the same wrong value, so they still agree.
                         entry_named(es, "word/media/image1.png").crc ^= 1;
                     },
                     {"damaged package", "CRC error in word/media/image1.png"}),
        package_case("main part inflates past its declared size",
                     [](auto& es) { entry_named(es, "word/document.xml").size -= 10; },
                     {"damaged package", "word/document.xml"}),
        package_case("image longer than its declared size",
                     [&](auto& es) {
                         with_image(es);
                         raw_entry& e = entry_named(es, "word/media/image1.png");
                         e = deflated_entry(e.name, image);
                         // The stream inflates to 3000 bytes while the headers declare 2900; the
                         // next case declares 3100 for the same data.
                         e.size -= 100;
                     },
                     {"damaged package", "word/media/image1.png"}),
        package_case("image shorter than its declared size",
                     [&](auto& es) {
                         with_image(es);
                         raw_entry& e = entry_named(es, "word/media/image1.png");
                         e = deflated_entry(e.name, image);
                         e.size += 100;
                     },
                     {"damaged package", "word/media/image1.png"}),
        package_case("corrupt deflate stream in an image",
                     [&](auto& es) {
                         with_image(es);
                         raw_entry& e = entry_named(es, "word/media/image1.png");
                         e = deflated_entry(e.name, image);
                         e.data[e.data.size() / 2] ^= 0x55;
                         // The low three bits of the first byte now mark a last block of type 3,
                         // which deflate reserves, so inflating fails at once. The flipped byte in
                         // the middle might otherwise inflate and be noticed through the CRC
                         // alone.
                         e.data[0] = '\xFF';
                     },
                     {"damaged package", "word/media/image1.png"}),

        // Unsupported or encrypted entries.
        package_case("LZMA entry",
                     [&](auto& es) {
                         with_image(es);
                         // The data stays as stored bytes and just the method number changes, so
                         // the refusal has to come from the header, not from decoding.
                         entry_named(es, "word/media/image1.png").method = 14;
                     },
                     {"unsupported compression (LZMA)", "word/media/image1.png"}),
        package_case("bzip2 main part",
                     [](auto& es) { entry_named(es, "word/document.xml").method = 12; },
                     {"unsupported compression (bzip2)", "word/document.xml"}),
        package_case("unknown compression method",
                     [](auto& es) { entry_named(es, "word/document.xml").method = 77; },
                     {"unsupported compression (method 77)", "word/document.xml"}),
        package_case("encrypted main part",
                     [](auto& es) { entry_named(es, "word/document.xml").flags |= 1; },
                     {"password-protected", "word/document.xml is encrypted"}),
        package_case("AES-encrypted entry",
                     [&](auto& es) {
                         with_image(es);
                         raw_entry& e = entry_named(es, "word/media/image1.png");
                         e.flags |= 1;
                         // This method number says that the real one is in the extra field. That
                         // field is built with an explicit length of 11 because it holds zero
                         // bytes, at the first of which a plain literal would end.
                         e.method = 99;
                         // WinZip AES extra field: version 2, vendor AE, 256 bits, deflate.
                         e.extra = std::string(
                             "\x01\x99\x07\x00\x02\x00"
                             "AE"
                             "\x03\x08\x00",
                             11);
                     },
                     {"password-protected", "word/media/image1.png is encrypted"}),

        // Bombs and oversized parts, from declared sizes.
        package_case("entry declaring 2 GiB from 1000 bytes",
                     [](auto& es) {
                         // The 1000 bytes are not a deflate stream, so the expected refusal rests
                         // on the declared sizes, not on inflating: 2048 MiB from 1000 bytes is
                         // over two million to one.
                         raw_entry e = stored_entry("word/media/bomb.bin", std::string(1000, 'A'));
                         e.method = 8;
                         e.size = 2048 * mib;
                         es.push_back(e);
                     },
                     {"refused as a zip bomb", "word/media/bomb.bin", "2048 MiB"}),
        package_case("a real deflate bomb: 64 MiB of zeros",
                     [](auto& es) {
                         // Here the stream, CRC and sizes are all true, and about 65 KB really
                         // inflates to 64 MiB. Building the case holds the full 64 MiB in memory.
                         es.push_back(
                             deflated_entry("word/media/zeros.bin", std::string(64 * mib, '\0')));
                     },
                     {"refused as a zip bomb", "word/media/zeros.bin"}),
        package_case("entries together past 4 GiB",
                     [](auto& es) {
                         // Three entries declare 3300 MiB and the fourth brings the total to 4400,
                         // past 4096. Each claims about 961 to 1, below the roughly 1032 to 1 that
                         // deflate can reach, so the total is what stands out.
                         for (int i = 0; i < 4; ++i) {
                             raw_entry e =
                                 stored_entry("word/media/part" + std::to_string(i) + ".bin",
                                              pseudo_random(1'200'000, 10 + i));
                             e.method = 8;
                             e.size = 1100 * mib;
                             es.push_back(e);
                         }
                     },
                     {"refused as a zip bomb", "the entries inflate past 4096 MiB"}),
        package_case("declared sizes that would wrap their sum",
                     [&](auto& es) {
                         with_image(es);
                         raw_entry& e = entry_named(es, "word/media/image1.png");
                         // The sizes need zip64, as 32-bit fields would cut them. Entries before
                         // this one that total 1500 bytes would make a plain 64-bit sum wrap round
                         // to 499, which looks harmless. The huge compressed size keeps the ratio
                         // just under 4 to 1, so the sum is what has to be caught.
                         e.zip64 = true;
                         e.size = ~std::uint64_t{0} - 1000;
                         e.compressed_size = std::uint64_t{1} << 62;
                     },
                     {"refused as a zip bomb", "the entries inflate past 4096 MiB"}),
        package_case("main part declaring 300 MiB",
                     [](auto& es) {
                         // The claim is about 786 to 1 and 300 MiB, against the 256 MiB that the
                         // message names. The new data is neither a deflate stream nor matched by
                         // the CRC, so the case expects the size to be refused before either is
                         // looked at.
                         raw_entry& e = entry_named(es, "word/document.xml");
                         e.data = pseudo_random(400'000, 3);
                         e.compressed_size = e.data.size();
                         e.size = 300 * mib;
                     },
                     {"document too large", "word/document.xml inflates past 256 MiB"}),
        package_case("styles part declaring 300 MiB",
                     [](auto& es) {
                         // The same numbers as for the main part, showing that the limit covers
                         // the styles part too.
                         raw_entry& e = entry_named(es, "word/styles.xml");
                         e.data = pseudo_random(400'000, 4);
                         e.compressed_size = e.data.size();
                         e.size = 300 * mib;
                     },
                     {"document too large", "word/styles.xml inflates past 256 MiB"}),
    };
    return cases;
}

std::vector<hostile_fixture> refused_xml() {
    const std::string w = w_ns;
    const std::string root = "<w:document xmlns:w=\"" + w + "\">";
    const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    std::string laughs = decl + "<!DOCTYPE w:document [\n<!ENTITY lol \"lol\">\n";
    // Each entity is ten references to the one before, the first being ten times "lol". Expanding
    // lol9 would give 10^9 copies, about 3 GB, from a short document.
    for (int i = 1; i <= 9; ++i) {
        laughs += "<!ENTITY lol" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j)
            laughs += "&lol" + (i == 1 ? std::string() : std::to_string(i - 1)) + ";";
        laughs += "\">\n";
    }
    laughs +=
        "]>\n" + root + "<w:body><w:p><w:r><w:t>&lol9;</w:t></w:r></w:p></w:body></w:document>";

    std::string quadratic = decl + "<!DOCTYPE w:document [<!ENTITY a \"" +
                            std::string(50'000, 'a') + "\">]>\n" + root + "<w:body><w:p><w:r><w:t>";
    // A thousand references to one entity of 50,000 letters would expand to 50 MB. No entity
    // refers to another, so a limit on nested entities would not notice it.
    for (int i = 0; i < 1000; ++i) quadratic += "&a;";
    quadratic += "</w:t></w:r></w:p></w:body></w:document>";

    std::string deep = decl + root + "<w:body>\n<w:p>";
    for (int i = 0; i < 300; ++i) deep += "<w:r>";
    for (int i = 0; i < 300; ++i) deep += "</w:r>";
    deep += "</w:p></w:body></w:document>";

    const auto body = [&](const std::string& inner) {
        return decl + root + "<w:body>\n" + inner + "\n</w:body></w:document>";
    };
    // Swaps one part of an otherwise valid package, so the error has to name that part. A name
    // that docx_entries does not produce makes entry_named throw.
    const auto in_part = [&](const std::string& name, const std::string& part,
                             std::vector<std::string> expected) {
        std::vector<raw_entry> entries = docx_entries(main_part_xml(para("x")));
        raw_entry& e = entry_named(entries, name);
        e = deflated_entry(name, part);
        return hostile_fixture{"DOCTYPE in " + name, zip_archive(entries), std::move(expected)};
    };
    // Serves both relationship parts. The list is empty, which for the package itself would be a
    // different refusal (no officeDocument relationship), so the expected words also show that the
    // DOCTYPE is reported first.
    const std::string rels_with_dtd =
        decl +
        "<!DOCTYPE Relationships SYSTEM \"file:///etc/passwd\">\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"/>";

    // In the byte cases, C3 opens a two-byte UTF-8 sequence that 28 cannot complete. A hex escape
    // in a literal runs on over any hex digits after it: "\x01z" works because z is not one, while
    // a letter from a to f there would change the byte.
    return {
        xml_case("billion laughs", laughs,
                 {"word/document.xml line 2: ", "DTD declarations are not allowed"}),
        xml_case("quadratic blow-up", quadratic,
                 {"word/document.xml line 2: ", "DTD declarations are not allowed"}),
        xml_case("external entity (XXE)",
                 decl + "<!DOCTYPE w:document [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>\n" +
                     root + "<w:body><w:p><w:r><w:t>&x;</w:t></w:r></w:p></w:body></w:document>",
                 {"word/document.xml line 2: ", "DTD declarations are not allowed"}),
        xml_case(
            "parameter entity",
            decl +
                "<!DOCTYPE w:document [<!ENTITY % p SYSTEM \"http://127.0.0.1:9/x.dtd\"> %p;]>\n" +
                root + "<w:body/></w:document>",
            {"word/document.xml line 2: ", "DTD declarations are not allowed"}),
        xml_case("external DTD only",
                 decl + "<!DOCTYPE w:document SYSTEM \"http://127.0.0.1:9/w.dtd\">\n" + root +
                     "<w:body/></w:document>",
                 {"word/document.xml line 2: ", "DTD declarations are not allowed"}),
        in_part("_rels/.rels", rels_with_dtd,
                {"_rels/.rels line 2: ", "DTD declarations are not allowed"}),
        in_part("word/_rels/document.xml.rels", rels_with_dtd,
                {"word/_rels/document.xml.rels line 2: ", "DTD declarations are not allowed"}),
        in_part("word/styles.xml",
                decl + "<!DOCTYPE w:styles [<!ENTITY x \"y\">]>\n<w:styles xmlns:w=\"" + w + "\"/>",
                {"word/styles.xml line 2: ", "DTD declarations are not allowed"}),

        // Newer libxml2 words encoding faults as invalid bytes.
        xml_case("invalid UTF-8", body("<w:p><w:r><w:t>caf\xC3\x28</w:t></w:r></w:p>"),
                 {"word/document.xml line 3: ", "UTF-8|Invalid bytes"}),
        xml_case("control character", body("<w:p><w:r><w:t>a\x01z</w:t></w:r></w:p>"),
                 {"word/document.xml line 3: ", "invalid Char value 1"}),
        xml_case("nesting past the depth limit", deep, {"word/document.xml line 3: ", "depth"}),
        xml_case("mismatched end tag", body("<w:p><w:r></w:p>"),
                 {"word/document.xml line 3: ", "tag mismatch"}),
        xml_case("undefined entity", body("<w:p><w:r><w:t>&nbsp;</w:t></w:r></w:p>"),
                 {"word/document.xml line 3: ", "nbsp"}),
        xml_case("unbound prefix", body("<x:p/>"), {"word/document.xml line 3: ", "x"}),
        xml_case("cut short", decl + root + "<w:body>\n<w:p><w:r>", {"word/document.xml line 3: "}),
        xml_case("empty main part", "", {"word/document.xml line ", "empty"}),
        xml_case("bytes the declared encoding cannot decode",
                 "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n" + root +
                     "<w:body>\n<w:p><w:r><w:t>\xFF\xFF\xFF\xFF\x81</w:t></w:r></w:p></w:body></"
                     "w:document>",
                 {"word/document.xml line 3: |word/document.xml line 1: ",
                  "input conversion failed|Invalid bytes"}),
        xml_case(
            "unknown encoding",
            "<?xml version=\"1.0\" encoding=\"x-no-such\"?>\n" + root + "<w:body/></w:document>",
            {"word/document.xml line 1: ", "x-no-such"}),
    };
}

std::vector<hostile_fixture> accepted_packages() {
    const auto all = [](auto change) {
        std::vector<raw_entry> entries = docx_entries(sample_main);
        for (raw_entry& e : entries) change(e);
        return entries;
    };
    // Titles become file names too: one that reads as a path must not lead out of the folder.
    std::vector<raw_entry> odd_names =
        docx_entries(main_part_xml(para("../../escape/..") + para("/etc/One", "Heading1") +
                                   para("Body") + para("Two", "Heading1")));
    for (const char* name :
         {"../escape.txt", "/absolute.txt", "word/../../up.txt", "a\\b.txt", ""}) {
        odd_names.push_back(stored_entry(name, std::string("kept ") + name));
    }
    std::vector<raw_entry> stored_main = docx_entries(sample_main);
    entry_named(stored_main, "word/document.xml") = stored_entry("word/document.xml", sample_main);
    // Bytes after the end record, which every common reader skips: a stray byte, or a comment
    // of the record's own and a line end after it.
    // The main part's content type names the kind of package (and so the parts' extension).
    const auto typed = [](const std::string& types, const std::vector<raw_entry>& more = {}) {
        std::vector<raw_entry> entries = docx_entries(sample_main);
        entry_named(entries, "[Content_Types].xml") = deflated_entry("[Content_Types].xml", types);
        entries.insert(entries.end(), more.begin(), more.end());
        return entries;
    };
    const std::string types_open =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>";
    const std::string macro_types =
        types_open +
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Default Extension=\"bin\" ContentType=\"application/vnd.ms-office.vbaProject\"/>"
        "<Override PartName=\"/WORD/document.xml\" "
        "ContentType=\"application/vnd.ms-word.document.macroEnabled.main+xml\"/></Types>";
    const std::string template_types =
        types_open +
        "<Default Extension=\"XML\" ContentType=\" application/"
        "vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml; x=1\"/></Types>";
    const std::string docx = docx_bytes(sample_main);
    std::string commented = docx;
    commented[commented.size() - 2] = 7;
    commented += "comment\r\n";

    // Complex fields the cuts cross, some of them broken: one still in its instruction at the
    // first cut, a stray end and separate, one never ended.
    const auto field_char = [](const char* type) {
        return std::string("<w:r><w:fldChar w:fldCharType=\"") + type + "\"/></w:r>";
    };
    const std::string heading = "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr>";
    const std::string fields_main = main_part_xml(
        "<w:p>" + field_char("begin") + "<w:r><w:instrText> TOC </w:instrText></w:r>" +
        field_char("begin") + "<w:r><w:t>Intro</w:t></w:r></w:p>" + heading +
        "<w:r><w:instrText>\\o</w:instrText></w:r>" + field_char("separate") + field_char("end") +
        field_char("end") + field_char("end") + "<w:r><w:t>One</w:t></w:r>" + field_char("begin") +
        "</w:p>" + para("Body") + heading + field_char("separate") + "<w:r><w:t>Two</w:t></w:r>" +
        field_char("end") + "</w:p>");

    // A main part whose elements a split copies as they stand, among what stands between them;
    // and one in another encoding, which is read as a tree.
    const std::string w_namespace = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
    const std::string standing_main =
        "\xEF\xBB\xBF<?xml version='1.0' encoding='utf-8'?>\r\n<w:document xmlns:w='" +
        w_namespace + "' xmlns:x=\"urn:x\">\r\n<w:body x:a='>'>\r\n<!-- <w:p> --><?pi <w:p/> ?>" +
        para("Intro") +
        "<![CDATA[<w:p>]]>&amp;\r\n<w:p x:b=\"a>b\"><w:pPr><w:pStyle w:val="
        "'Heading1'/><w:sectPr><w:type w:val='nextPage'/></w:sectPr></w:pPr><w:r><w:t>&#79;ne"
        "</w:t></w:r></w:p\r\n><w:tbl/>" +
        para("Two", "Heading1") + "\r\n<w:sectPr/>\r\n</w:body></w:document>\r\n";
    const std::string latin1_main =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<w:document xmlns:w=\"" + w_namespace +
        "\"><w:body>" + para("Caf\xE9") + para("One", "Heading1") + para("Two", "Heading1") +
        "</w:body></w:document>";

    return {
        {"elements among comments, instructions and CDATA, a byte order mark and CRLF",
         zip_archive(docx_entries(standing_main)),
         {}},
        {"main part in ISO-8859-1", zip_archive(docx_entries(latin1_main)), {}},
        {"zip64 entries", zip_archive(all([](raw_entry& e) { e.zip64 = true; }), true), {}},
        {"fields cut open at the headings, broken ones among them",
         zip_archive(docx_entries(fields_main)),
         {}},
        {"data descriptors", zip_archive(all([](raw_entry& e) { e.flags |= 0x0008; })), {}},
        {"zip64 data descriptors",
         zip_archive(all([](raw_entry& e) {
                         e.flags |= 0x0008;
                         e.zip64 = true;
                     }),
                     true),
         {}},
        {"main part at word/document2.xml",
         zip_archive(docx_entries(sample_main, "word/document2.xml")),
         {}},
        {"entry names and titles with ../, / and \\, and an empty name",
         zip_archive(odd_names),
         {}},
        {"stored main part", zip_archive(stored_main), {}},
        {"a stray byte after the end record", docx + '\0', {}},
        {"a comment and a line end after the end record", commented, {}},
        {"range markers before the first heading and a move's range across a cut",
         docx_bytes(main_part_xml(
             "<w:bookmarkStart w:id=\"0\" w:name=\"a\"/>" + para("One", "Heading1") +
             "<w:bookmarkEnd w:id=\"0\"/>"
             "<w:moveFromRangeStart w:id=\"1\" w:name=\"m\"/>" +
             para("x") + para("Two", "Heading1") + "<w:moveFromRangeEnd w:id=\"1\"/>" + para("y"))),
         {}},
        {"main part typed macro-enabled, with its macros",
         zip_archive(
             typed(macro_types, {stored_entry("word/vbaProject.bin", pseudo_random(600, 11))})),
         {}},
        {"main part typed template by its extension's default",
         zip_archive(typed(template_types)),
         {}},
        {"content types under another root",
         zip_archive(typed("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/"
                           "2006/relationships\"/>")),
         {}},
    };
}

split_outcome split_bytes(const std::filesystem::path& folder, const std::string& bytes) {
    const auto source = folder / "source.docx";
    const auto out = folder / "out";
    std::filesystem::create_directories(out);
    write_bytes(source, bytes);

    split_outcome o;
    try {
        document::read_style_list(source);
    } catch (const std::exception& e) {
        o.styles_error = e.what();
    }
    try {
        document::read_style_census(source);
    } catch (const std::exception& e) {
        o.census_error = e.what();
    }
    const std::atomic<bool> is_running{true};
    recording_receiver receiver;
    engine::run_process(run_request(source, "Heading1", out, is_running, receiver));
    o.run_error = receiver.failure;
    o.parts = receiver.finished_count;
    o.written = file_names(out);
    o.source_unchanged = file_bytes(source) == bytes;
    return o;
}

// Matches phrases from left to right: the first has to start the text, and each later one is
// sought after the end of the one before. For "not a .docx package: inconsistent", the phrase "not
// a .docx package|damaged package" matches at 0 and moves pos to 19; "not a zip
// archive|inconsistent" then matches its second alternative at 21. An empty list is true for any
// text.
bool says_in_order(const std::string& text, const std::vector<std::string>& words) {
    std::size_t pos = 0;
    for (std::size_t i = 0; i < words.size(); ++i) {
        // The first of the word's alternatives that follows.
        std::size_t found = std::string::npos;
        std::size_t length = 0;
        std::string_view rest = words[i];
        while (true) {
            const std::size_t bar = rest.find('|');
            const std::string_view alternative = rest.substr(0, bar);
            const std::size_t at = text.find(alternative, pos);
            // The earliest match wins, and on a tie the alternative listed first. For the first
            // phrase a match past position 0 does not count, so a message with words in front of
            // it fails.
            if (at != std::string::npos && (i > 0 || at == 0) && at < found) {
                found = at;
                length = alternative.size();
            }
            // The last alternative must leave the loop here: npos + 1 wraps to 0, so remove_prefix
            // would take nothing away and the loop would not end.
            if (bar == std::string_view::npos) break;
            rest.remove_prefix(bar + 1);
        }
        if (found == std::string::npos) return false;
        // Moving past the whole match keeps two phrases from sharing the same characters.
        pos = found + length;
    }
    return true;
}

}  // namespace quirelane::test
