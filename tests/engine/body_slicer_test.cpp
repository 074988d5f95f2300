// The second reading copies the body's elements from the positions the first took, in whatever
// pieces the main part is inflated: each copied element is its bytes exactly, the built ones
// reach the parser whole and in order, and the parser sees a document of just those.

#include "engine/body_slicer.h"

#include <gtest/gtest.h>

#include <set>

#include "document/error.h"
#include "document/xml/element_serialiser.h"
#include "document/xml/xml_names.h"

namespace quirelane::engine {
namespace {

const std::string w = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

bool is_body(const xmlNode* element) {
    return element->parent && element->parent->type == XML_ELEMENT_NODE &&
           document::is_element(element, w, "body");
}

document::piece_source in_pieces(const std::string& part, std::size_t size) {
    return [&part, size, at = std::size_t{0}](std::string_view& piece) mutable {
        if (at >= part.size()) return false;
        piece = std::string_view(part).substr(at, size);
        at += piece.size();
        return true;
    };
}

// Builds the elements it is told to, edits those it is told to (and builds them when the edit
// refuses them), copies the others.
struct receiver : slice_receiver {
    std::set<std::size_t> build;
    std::set<std::size_t> edit_them;
    std::set<std::size_t> refuse_edit;
    std::vector<std::string> elements;
    std::size_t done = 0;
    element_reading element_begins(std::size_t index) override {
        EXPECT_EQ(index, done);
        elements.emplace_back();
        if (build.contains(index)) return element_reading::built;
        return edit_them.contains(index) ? element_reading::edited : element_reading::copied;
    }
    bool edit(std::string_view element) override {
        if (refuse_edit.contains(done)) return false;
        elements.back() = "edited " + std::string(element);
        return true;
    }
    void copy(std::string_view bytes) override { elements.back() += bytes; }
    void element_copied() override { ++done; }
    std::size_t elements_done() const override { return done; }
};

const std::string opening =
    "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<w:document "
    "xmlns:w=\"" +
    w + "\" xmlns:x=\"urn:x\"><w:body x:a=\"&gt;>\">";
const std::vector<std::string> elements = {"<w:p><w:r><w:t>&#65;</w:t></w:r></w:p>",
                                           "<w:p x:b='&apos;'><w:pPr><w:sectPr/></w:pPr></w:p>",
                                           "<w:tbl/>",
                                           "<x:e><![CDATA[<w:p>]]><!-- <w:p> --></x:e >",
                                           "<w:p>" + std::string(3000, 'y') + "</w:p>",
                                           "<w:sectPr/>"};
const std::string between = "\r\n<!--<w:p/>--><?pi <w:p> ?>";

std::string source_part() {
    std::string part = opening;
    for (const auto& e : elements) part += between + e;
    return part + between + "</w:body></w:document>";
}

// Where the body's elements of `part` stand, as a first reading finds them.
document::child_offsets offsets_of(const std::string& part) {
    document::child_offsets offsets;
    document::child_stream first;
    first.is_parent = is_body;
    first.take = [](xmlNode*) {};
    first.offsets = &offsets;
    document::parse_streaming_children(in_pieces(part, part.size()), "d.xml", first);
    return offsets;
}

TEST(body_slicer, copies_each_element_as_it_stands_in_any_pieces) {
    const std::string part = source_part();
    const document::child_offsets offsets = offsets_of(part);
    struct readings {
        std::set<std::size_t> build, edit, refuse_edit;
    };
    for (const readings& reading :
         {readings{}, readings{{1}, {}, {}}, readings{{0, 1, 3, 4, 5}, {}, {}},
          readings{{0}, {1, 3, 4}, {3}}}) {
        for (const std::size_t size : {1, 2, 3, 5, 64, 1000, 100000}) {
            SCOPED_TRACE(testing::Message() << size << " byte pieces, " << reading.build.size()
                                            << " built, " << reading.edit.size() << " edited");
            receiver r;
            r.build = reading.build;
            r.edit_them = reading.edit;
            r.refuse_edit = reading.refuse_edit;
            std::set<std::size_t> build = reading.build;
            build.insert(reading.refuse_edit.begin(), reading.refuse_edit.end());
            const document::piece_source inflated = in_pieces(part, size);
            body_slicer slicer(inflated, offsets, "</w:body></w:document>", r);
            document::child_stream second;
            second.is_parent = is_body;
            document::element_serialiser serialiser;
            second.take = [&](xmlNode* child) {
                r.elements.back() = serialiser.serialise(child->doc, child);
                ++r.done;
            };
            const auto tree = document::parse_streaming_children(
                [&slicer](std::string_view& piece) { return slicer.next(piece); }, "d.xml", second);
            EXPECT_EQ(slicer.opening(), opening);
            ASSERT_EQ(r.elements.size(), elements.size());
            for (std::size_t k = 0; k < elements.size(); ++k) {
                if (build.contains(k)) continue;
                EXPECT_EQ(r.elements[k], (reading.edit.contains(k) ? "edited " : "") + elements[k])
                    << k;
            }
            if (build.contains(1)) {
                EXPECT_EQ(r.elements[1], "<w:p x:b=\"'\"><w:pPr><w:sectPr/></w:pPr></w:p>");
            }
            if (build.contains(3)) {
                EXPECT_EQ(r.elements[3], "<x:e><![CDATA[<w:p>]]><!-- <w:p> --></x:e>");
            }
        }
    }
}

// Positions that the main part does not hold (it is shorter, or they were taken of another
// part) end the reading with an error, never a crash or a part cut anywhere.
TEST(body_slicer, says_so_when_the_part_does_not_stand_where_the_positions_say) {
    const std::string part = source_part();
    document::child_offsets offsets = offsets_of(part);
    const std::string shorter = part.substr(0, part.size() / 2);
    document::child_offsets backwards = offsets;
    std::swap(backwards.ends[1], backwards.ends[2]);
    backwards.starts[2] = backwards.ends[1] - 1;
    for (const auto& [bytes, positions] :
         {std::pair{&shorter, &offsets}, std::pair{&part, &backwards}}) {
        receiver r;
        const document::piece_source inflated = in_pieces(*bytes, 7);
        body_slicer slicer(inflated, *positions, "</w:body></w:document>", r);
        std::string_view piece;
        EXPECT_THROW(while (slicer.next(piece)){}, error);
    }
}

}  // namespace
}  // namespace quirelane::engine
