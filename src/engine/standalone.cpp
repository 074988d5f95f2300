/*
 * Lets each part of a split document stand alone with the numbering, links and sections it had in
 * the source. The census takes the body as parse events and notes what its elements count or refer
 * to; plan() joins those notes with the cut points into one plan for all parts. The editor carries
 * the plan out on the elements of a second reading, and the remaining code writes closing section
 * properties and a changed numbering entry. Census and editor must count list items, fields,
 * hyperlinks and markers in the same order, since the plan names them by ordinal.
 */
#include "engine/standalone.h"

#include <libxml/tree.h>

#include <algorithm>
#include <cctype>
#include <charconv>

#include "document/c_handles.h"
#include "document/error.h"
#include "document/wordml/section_properties.h"
#include "document/wordml/wordml_edit.h"
#include "document/xml/element_serialiser.h"
#include "document/xml/xml_names.h"
#include "document/xml/xml_parser.h"
#include "document/xml/xml_walk.h"
#include "engine/range_markers.h"

namespace quirelane::engine {
namespace {

using document::as_view;
using document::is_element;
using document::numbering_definitions;

// Sizes the per-level arrays below. List levels count from 0 here, as w:ilvl does, while heading
// levels run from 1 to 9.
constexpr int level_count = numbering_definitions::level_count;

// Reads a whole decimal number or nothing: from_chars has to use every character, so "12a", " 12",
// "+12", an empty text and a value too large for int give nullopt. A minus sign is accepted.
std::optional<int> number(std::string_view text) {
    int value = 0;
    const auto [at, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || at != text.data() + text.size()) return std::nullopt;
    return value;
}

// An absent attribute counts as off, and the comparison is exact.
bool is_on(std::optional<std::string_view> value) {
    return value && (*value == "1" || *value == "true" || *value == "on");
}

// A caption sequence field's instruction: SEQ, its identifier and its switches.
struct sequence_field {
    std::string identifier;
    std::optional<int> reset;          // \r N
    bool repeat = false;               // \c
    std::optional<int> heading_level;  // \s N: numbered again after each heading of level N
};

// The words of a field instruction, quotes taken off.
std::vector<std::string> instruction_words(std::string_view instruction) {
    // Quotes are dropped where they stand, so an instruction of REF, a quoted Intro and \h gives
    // the words REF, Intro and \h.
    std::vector<std::string> words;
    std::string word;
    for (char c : instruction) {
        // The cast matters: isspace is undefined for negative values, which the bytes of UTF-8
        // text can be where char is signed.
        if (std::isspace(static_cast<unsigned char>(c))) {
            if (!word.empty()) words.push_back(std::move(word));
            // A moved-from string has no promised content, so it is cleared before the next word
            // collects in it.
            word.clear();
        } else if (c != '"') {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

// The bookmark a cross-reference field (REF, PAGEREF, NOTEREF) shows something of.
std::optional<std::string> referenced_bookmark(std::string_view instruction) {
    // The keyword is compared in capitals, so "pageref _Toc12 \h" yields _Toc12, while the
    // bookmark's own spelling stays as written. Fewer than two words name no bookmark.
    const auto words = instruction_words(instruction);
    if (words.size() < 2) return std::nullopt;
    std::string keyword = words[0];
    for (char& c : keyword) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (keyword != "REF" && keyword != "PAGEREF" && keyword != "NOTEREF") return std::nullopt;
    return words[1];
}

// Gives nothing unless the first word is SEQ, in any case, and an identifier follows. "SEQ Figure
// \r 5 \s 1" gives the identifier Figure, reset 5 and heading level 1; switches not looked for
// here are passed over.
std::optional<sequence_field> parse_sequence(std::string_view instruction) {
    const std::vector<std::string> words = instruction_words(instruction);
    if (words.size() < 2) return std::nullopt;
    std::string keyword = words[0];
    for (char& c : keyword) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (keyword != "SEQ") return std::nullopt;
    sequence_field field;
    field.identifier = words[1];
    for (std::size_t i = 2; i < words.size(); ++i) {
        // The value is looked at but not skipped; a number matches no switch, so the next turn
        // passes over it. If the word after \r is no number, the reset is left empty.
        if ((words[i] == "\\r" || words[i] == "\\R") && i + 1 < words.size()) {
            field.reset = number(words[i + 1]);
        } else if (words[i] == "\\c" || words[i] == "\\C") {
            field.repeat = true;
        } else if ((words[i] == "\\s" || words[i] == "\\S") && i + 1 < words.size()) {
            const auto level = number(words[i + 1]);
            // The level later indexes arrays of nine as level - 1, so values outside 1 to 9 are
            // ignored.
            if (level && *level >= 1 && *level <= 9) field.heading_level = level;
        }
    }
    return field;
}

// Note numbering as the settings part keeps it: where it starts and whether it starts again.
struct note_settings {
    int start = 1;
    std::string restart = "continuous";  // or "eachSect", "eachPage"
};

// Starts from the defaults and overwrites them with what it finds, so a missing element, a missing
// value or a start that is no number ends as 1 and "continuous". `element` chooses between
// footnotes and endnotes.
note_settings read_note_settings(xmlDoc* settings, const std::string& ns, const char* element) {
    note_settings notes;
    xmlNode* root = xmlDocGetRootElement(settings);
    if (!root) return notes;
    for (xmlNode* n = root->children; n; n = n->next) {
        if (!is_element(n, ns, element)) continue;
        for (xmlNode* c = n->children; c; c = c->next) {
            if (is_element(c, ns, "numStart")) {
                notes.start = number(document::attribute(c, ns, "val").value_or("")).value_or(1);
            } else if (is_element(c, ns, "numRestart")) {
                notes.restart = document::attribute(c, ns, "val").value_or("continuous");
            }
        }
    }
    return notes;
}

// A section's own note numbering (its w:footnotePr or w:endnotePr), over what the settings say.
note_settings section_notes(const xmlNode* section, const char* properties_name,
                            note_settings notes) {
    // `notes` came by value, so whatever the section doesn't state keeps the settings' answer: a
    // start of 5 in the settings and a section with just an "eachSect" restart give 5 and
    // "eachSect".
    const xmlNode* properties = section ? document::child_named(section, properties_name) : nullptr;
    if (!properties) return notes;
    const std::string ns(as_view(section->ns->href));
    if (const xmlNode* start = document::child_named(properties, "numStart")) {
        notes.start = number(document::attribute(start, ns, "val").value_or("")).value_or(1);
    }
    if (const xmlNode* restart = document::child_named(properties, "numRestart")) {
        notes.restart = document::attribute(restart, ns, "val").value_or("continuous");
    }
    return notes;
}

// A package part parsed whole, for the parts it changes.
document::xml_doc_ptr parse_part(const document::zip_package& package,
                                 const document::zip_entry* entry) {
    // A document need not have the part; callers test for the null tree this gives.
    if (!entry) return nullptr;
    return document::parse_xml(document::read_xml_part(package, *entry), entry->name);
}

// Taken from the root rather than assumed, since strict and transitional documents use different
// namespaces. A null tree or a root without a namespace gives an empty string.
std::string root_namespace(xmlDoc* doc) {
    xmlNode* root = doc ? xmlDocGetRootElement(doc) : nullptr;
    return root && root->ns ? std::string(as_view(root->ns->href)) : std::string();
}

// A document's numbering part, parsed, with the definitions read from it.
struct numbering_source {
    // Members are built in the order they are declared, so `tree` has to stay ahead of
    // `definitions`, which is read from it. Without a numbering part the tree is null and the
    // definitions are default-made.
    explicit numbering_source(const document::wordml_package& package)
        : tree(parse_part(package.package, package.numbering_part)),
          definitions(tree ? numbering_definitions::read(tree.get(), root_namespace(tree.get()),
                                                         package.styles)
                           : numbering_definitions()) {}
    document::xml_doc_ptr tree;
    numbering_definitions definitions;
};

// Gives section properties the number their first footnote and endnote start at, and can put
// them back as they were.
class note_starts_edit {
  public:
    // A kind without a start is left untouched. Footnotes come first, and the endnote call names
    // footnotePr among the elements to go after, so the two stand in schema order when both are
    // made.
    note_starts_edit(xmlNode* section, std::optional<int> footnote, std::optional<int> endnote) {
        if (footnote) set(section, "footnotePr", {"headerReference", "footerReference"}, *footnote);
        if (endnote) {
            set(section, "endnotePr", {"headerReference", "footerReference", "footnotePr"},
                *endnote);
        }
    }
    // Puts back what was there (an edit not kept is put back when it goes).
    void undo() {
        // Writes the old values back; clearing `added_` then unlinks and frees the new nodes
        // through their owning pointers. With both lists empty, a second call does nothing.
        for (auto& [element, old] : changed_) document::set_attribute(element, "val", old);
        changed_.clear();
        added_.clear();
    }
    // Keeps the edit.
    void keep() {
        // The tree owns the nodes from here on. Clearing the vector without release() would free
        // nodes that are still linked in.
        for (auto& element : added_) element.release();
        added_.clear();
        changed_.clear();
    }

  private:
    void set(xmlNode* section, const char* properties_name,
             std::initializer_list<std::string_view> before_it, int start) {
        // Finds or makes the properties element, then the w:numStart inside it, and records what
        // undoing needs: a new node in `added_`, or an old value in `changed_`.
        xmlNode* properties = document::child_named(section, properties_name);
        const bool made = !properties;
        if (made) {
            properties = document::new_element(section, properties_name);
            document::insert_child(section, properties, before_it);
            added_.emplace_back(properties);
        }
        xmlNode* start_element = document::child_named(properties, "numStart");
        if (start_element) {
            const std::string ns(as_view(section->ns->href));
            changed_.emplace_back(start_element,
                                  document::attribute(start_element, ns, "val").value_or(""));
        } else {
            start_element = document::new_element(properties, "numStart");
            document::insert_child(properties, start_element, {"pos", "numFmt"});
            // A w:numStart inside a properties element made above goes with its parent; owning it
            // separately as well would free it twice.
            if (!made) added_.emplace_back(start_element);
        }
        document::set_attribute(start_element, "val", std::to_string(start));
    }

    std::vector<document::xml_node_ptr> added_;
    std::vector<std::pair<xmlNode*, std::string>> changed_;
};

std::string serialise_document(xmlDoc* doc) {
    xmlChar* bytes = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(doc, &bytes, &size, "UTF-8");
    // Ownership is taken before the check, so the buffer libxml2 allocated is freed after the copy
    // whether or not making the string throws.
    const document::xml_char_ptr owned(bytes);
    if (!bytes) throw error("out of memory");
    return std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The census

struct standalone_census::state {
    // `numbering` refers into `source`, and `counter` is built from it, so these members must stay
    // declared in this order. The state mustn't be copied or moved either, because the reference
    // would still point into the old object.
    explicit state(const document::wordml_package& p)
        : styles(p.styles), source(p), numbering(source.definitions), counter(numbering) {
        // This tree is needed just here: the note settings are copied out as numbers and strings
        // before it is freed.
        const auto settings = parse_part(p.package, p.settings_part);
        const std::string settings_ns = root_namespace(settings.get());
        if (settings) {
            footnote_settings = read_note_settings(settings.get(), settings_ns, "footnotePr");
            endnote_settings = read_note_settings(settings.get(), settings_ns, "endnotePr");
        }
        heading_levels = document::heading_levels(styles);
    }

    std::vector<document::style> styles;
    numbering_source source;
    const numbering_definitions& numbering;
    document::list_counter counter;
    std::string ns;
    std::size_t elements = 0;  // body elements started so far
    // Left empty for an element of another namespace, so that a foreign "p" isn't taken for a
    // paragraph.
    std::string element_name;  // the local name of the current body element
    bool in_paragraph_properties_of_body_paragraph = false;

    // The paragraphs open now, innermost last, each until its list item is known. A paragraph
    // holding a property twice (two w:pStyle, two w:numId) is numbered by the last, as readers
    // number it; the editor changes that one.
    struct paragraph {
        // The body's children are at depth 0. Seen from a paragraph, its w:pPr is at depth + 1,
        // the style and w:numPr at depth + 2, and the list id and level at depth + 3.
        int depth = 0;
        bool decided = false;
        bool in_properties = false;
        bool in_numbering = false;
        std::string style;
        // Stays unset when the paragraph names no list itself; item_of() is given the style as
        // well and can go by that.
        std::optional<std::string> num_id;
        std::optional<int> level;
        std::optional<int> outline_level;  // its own w:outlineLvl
    };
    std::vector<paragraph> paragraphs;

    // Headings, for sequences numbered again after each heading of a level: for each level N
    // (index N - 1), how many headings of level N or higher have been met, and the body element
    // of the last.
    std::map<std::string, int, std::less<>> heading_levels;  // by style id, "" the default's
    std::array<std::size_t, 9> headings_met{};
    std::array<std::size_t, 9> last_heading_element{};

    struct item {
        std::size_t element = 0;
        document::list_item list;
        std::array<int, level_count> shown{};  // every level as the item shows or leaves it
    };
    std::vector<item> items;

    // Holds references that take a number. They arrive in reading order, so the element indexes
    // never decrease, which the binary searches in plan() rely on. An element with two notes
    // appears twice.
    std::vector<std::size_t> footnotes, endnotes;  // the body element of each reference
    // Set by a w:numRestart in the body other than "continuous", for footnotes and endnotes alike;
    // it makes plan() look at the sections one by one.
    bool notes_restart_in_sections = false;
    note_settings footnote_settings, endnote_settings;

    struct field {
        std::size_t ordinal = 0;
        std::string instruction;
        bool instruction_done = false;
        bool nested = false;  // another field begins inside its instruction
    };
    std::vector<field> fields;  // open complex fields, innermost last
    // Counts simple and complex fields in one series, in the order they begin. The plan names
    // fields by this number, and the editor counts the same way.
    std::size_t field_count = 0;
    int instruction_depth = -1;  // the depth of the w:instrText being read
    struct sequence_count {
        int value = 0;
        std::size_t headings_met = 0;  // at its last field, of the level that field starts after
    };
    std::map<std::string, sequence_count> sequences;
    struct sequence {
        std::size_t ordinal = 0;
        std::size_t element = 0;
        std::string identifier;
        int value = 0;
        // True when the field has a \r switch of its own, which already fixes its number in
        // whatever part it lands.
        bool keeps_its_reset = false;
        // The body element of the heading the number started again after, if any.
        std::optional<std::size_t> started_after;
    };
    std::vector<sequence> sequence_fields;

    struct marker {
        std::string kind;
        bool is_start = false;
        std::string id;
        std::size_t element = 0;
    };
    std::vector<marker> markers;

    struct section_break {
        std::size_t element = 0;
        xmlNode* properties = nullptr;  // made continuous, a copy in `kept`
    };
    std::vector<section_break> breaks;
    // The section breaks' properties outlive the tree they were read from, which a failed or
    // stopped reading frees at once.
    document::kept_elements kept;

    // What each body element refers to, by kind.
    struct reference {
        std::size_t element = 0;
        std::string id;
    };
    std::vector<reference> relationship_references, footnote_references, endnote_references,
        comment_references;
    std::map<std::string, std::size_t> bookmarks;  // name -> body element of its start
    struct link {
        std::size_t ordinal = 0;
        std::size_t element = 0;
        std::string anchor;
    };
    std::vector<link> links;  // hyperlinks to a bookmark
    // Also counts hyperlinks that need no change, because the editor finds the ones to retarget by
    // this ordinal.
    std::size_t hyperlink_count = 0;
    struct reference_field {
        std::size_t ordinal = 0;
        std::size_t element = 0;
        std::string bookmark;
    };
    std::vector<reference_field> reference_fields;

    // Index of the body element being read. It has a meaning once the first element has started;
    // before that the subtraction wraps.
    std::size_t element() const { return elements - 1; }

    // Settles a paragraph once its properties are known: first its heading level, then its list
    // item. It has to run once per paragraph and in the same order as the editor's decide(), since
    // the position in `items` is how the editor finds its paragraph in the plan.
    void decide(paragraph& p) {
        p.decided = true;
        std::optional<int> heading;
        if (const auto found = heading_levels.find(p.style); found != heading_levels.end()) {
            heading = found->second;
        }
        // The paragraph's own outline level overrides its style's. w:outlineLvl counts from 0, so
        // 0 is heading level 1 and 8 is level 9, while 9 means body text and cancels the heading.
        if (p.outline_level) {
            heading =
                *p.outline_level < 9 ? std::optional<int>(*p.outline_level + 1) : std::nullopt;
        }
        if (heading) {
            // A level 2 heading raises the counts of levels 2 to 9. A sequence that restarts after
            // level 3 therefore notices it, and one tied to level 1 doesn't.
            for (int l = *heading; l <= 9; ++l) {
                ++headings_met[static_cast<std::size_t>(l - 1)];
                last_heading_element[static_cast<std::size_t>(l - 1)] = element();
            }
        }
        const auto list = numbering.item_of(p.num_id, p.level, p.style, styles);
        if (!list) return;
        item i{element(), *list, {}};
        // The item is counted before the other levels are read, so shown() and next() answer for
        // the list as it stands after it. At an item 2.1, level 0 gets 2 from shown(), level 1
        // gets 1 from count(), and deeper levels get what their next item would take.
        const int value = counter.count(*list);
        for (int l = 0; l < level_count; ++l) {
            i.shown[static_cast<std::size_t>(l)] =
                l < list->level ? counter.shown(*list, l)
                                : (l == list->level ? value : counter.next(*list, l));
        }
        items.push_back(std::move(i));
    }

    // Sorts a finished instruction: cross-references are noted for plan(), sequence fields are
    // counted, and other fields change nothing.
    void instruction_complete(const field& f) {
        if (auto bookmark = referenced_bookmark(f.instruction)) {
            // A cross-reference with another field inside its instruction isn't noted, so the
            // editor leaves the whole field as it stands.
            if (!f.nested) reference_fields.push_back({f.ordinal, element(), std::move(*bookmark)});
            return;
        }
        const auto parsed = parse_sequence(f.instruction);
        if (!parsed) return;
        sequence_count& count = sequences[parsed->identifier];
        std::optional<std::size_t> started_after;
        if (parsed->heading_level) {
            const auto l = static_cast<std::size_t>(*parsed->heading_level - 1);
            if (headings_met[l] > 0) started_after = last_heading_element[l];
            // A changed count means a heading has come since this identifier's last field. With \s
            // 1 and figures 1 and 2 under the first heading, the next level 1 heading moves the
            // count from 1 to 2, the value falls back to 0 and the next figure is 1 again.
            if (headings_met[l] != count.headings_met) count.value = 0;
            count.headings_met = headings_met[l];
        }
        int& current = count.value;
        // An explicit reset wins over \c. With \c alone the current value is shown again and not
        // moved.
        if (parsed->reset) {
            current = *parsed->reset;
        } else if (!parsed->repeat) {
            current = document::counted_on(current);
        }
        sequence_fields.push_back({f.ordinal, element(), parsed->identifier, current,
                                   parsed->reset.has_value(), started_after});
    }
};

standalone_census::standalone_census(const document::wordml_package& package)
    : state_(std::make_unique<state>(package)) {}

// Defined here because unique_ptr needs the complete state type to destroy it.
standalone_census::~standalone_census() = default;

// Has to come before the first start(), whose name tests compare against this namespace.
void standalone_census::parent_started(std::string_view ns) { state_->ns = std::string(ns); }

// Takes one opening tag at a time. Relationship ids are picked up first, then the innermost open
// paragraph is advanced, and then the element's own kind is handled. An event shows an element
// without its surroundings, so whatever later calls need is kept in the state.
void standalone_census::start(int depth, std::string_view local_name, std::string_view ns,
                              const document::sax_attributes& attributes) {
    state& s = *state_;
    if (depth == 0) {
        ++s.elements;
        s.element_name = ns == s.ns ? std::string(local_name) : std::string();
    }
    if (depth == 1) {
        s.in_paragraph_properties_of_body_paragraph =
            s.element_name == "p" && local_name == "pPr" && ns == s.ns;
    }
    // Comes before the namespace test below, since elements of other vocabularies, such as
    // DrawingML pictures, hold relationship ids too. Trying both namespaces covers transitional
    // and strict documents.
    for (std::string_view relationships : {document::transitional_relationships_namespace,
                                           document::strict_relationships_namespace}) {
        attributes.each_in(relationships, [&](std::string_view id) {
            s.relationship_references.push_back({s.element(), std::string(id)});
        });
    }
    // Elements of other namespaces leave here, before fields, links, markers or paragraphs are
    // counted. The editor skips them likewise, which keeps the ordinals of the two readings equal.
    if (ns != s.ns) return;
    const auto value = [&](std::string_view name) { return attributes.find(name, s.ns); };

    // Paragraphs: their own properties, up to the point where their list item is decided.
    if (!s.paragraphs.empty()) {
        state::paragraph& p = s.paragraphs.back();
        // The first child settles the matter: w:pPr opens the properties, and another child means
        // there are none to wait for. Deciding at that point puts the outer paragraph ahead of one
        // nested in its content, such as a text box.
        if (depth == p.depth + 1 && !p.decided) {
            if (local_name == "pPr") {
                p.in_properties = true;
            } else {
                s.decide(p);
            }
        } else if (p.in_properties && depth == p.depth + 2) {
            // The exact depth keeps out the former properties that a tracked change stores in
            // w:pPrChange: a w:pStyle in there lies at depth + 4 and is passed over.
            if (local_name == "pStyle") {
                p.style = std::string(value("val").value_or(""));
            } else if (local_name == "outlineLvl") {
                if (auto v = value("val")) p.outline_level = number(*v);
            } else if (local_name == "numPr") {
                p.in_numbering = true;
            }
        } else if (p.in_numbering && depth == p.depth + 3) {
            if (local_name == "numId") {
                // A w:numId without a value doesn't disturb an earlier one. The editor's decide()
                // keeps the same rule, so both settle on the same list.
                if (auto v = value("val")) p.num_id = std::string(*v);
            } else if (local_name == "ilvl") {
                if (auto v = value("val")) p.level = number(*v);
            }
        }
    }
    if (local_name == "p") {
        state::paragraph& p = s.paragraphs.emplace_back();
        p.depth = depth;
        return;
    }

    if (local_name == "footnoteReference" || local_name == "endnoteReference") {
        const bool footnote = local_name == "footnoteReference";
        // A note with a custom mark uses up no number and isn't counted here, but its id is still
        // recorded below as one its part refers to.
        if (!is_on(value("customMarkFollows"))) {
            (footnote ? s.footnotes : s.endnotes).push_back(s.element());
        }
        (footnote ? s.footnote_references : s.endnote_references)
            .push_back({s.element(), std::string(value("id").value_or(""))});
    } else if (local_name == "commentReference") {
        s.comment_references.push_back({s.element(), std::string(value("id").value_or(""))});
    } else if (local_name == "hyperlink") {
        const std::size_t ordinal = s.hyperlink_count++;
        const auto anchor = value("anchor");
        bool external = false;
        for (std::string_view relationships : {document::transitional_relationships_namespace,
                                               document::strict_relationships_namespace}) {
            // With a relationship id the link already leads out of the document, and its anchor
            // names a place over there, so it isn't one to retarget.
            external = external || attributes.find("id", relationships).has_value();
        }
        if (anchor && !external) s.links.push_back({ordinal, s.element(), std::string(*anchor)});
    } else if (local_name == "numRestart") {
        if (value("val").value_or("continuous") != "continuous") {
            s.notes_restart_in_sections = true;
        }
    } else if (local_name == "fldSimple") {
        // A simple field has its whole instruction in an attribute and is complete at once. It
        // takes its ordinal from the same counter as complex fields.
        state::field f{s.field_count++, std::string(value("instr").value_or("")), true, false};
        s.instruction_complete(f);
    } else if (local_name == "fldChar") {
        const std::string_view type = value("fldCharType").value_or("");
        if (type == "begin") {
            // A field that begins before the enclosing one's instruction is finished belongs to
            // that instruction.
            if (!s.fields.empty() && !s.fields.back().instruction_done)
                s.fields.back().nested = true;
            s.fields.push_back({s.field_count++, {}, false, false});
        } else if (!s.fields.empty()) {
            state::field& f = s.fields.back();
            // The first character after "begin" ends the instruction: "separate" when a result
            // follows, "end" when none does. For a field with a result, "end" finds the
            // instruction done and just closes the field.
            if (!f.instruction_done) {
                f.instruction_done = true;
                s.instruction_complete(f);
            }
            if (type == "end") s.fields.pop_back();
        }
    } else if (local_name == "instrText") {
        // text() accepts characters at this depth until end() clears it.
        s.instruction_depth = depth;
    } else if (auto kind = marker_kind(local_name)) {
        // The index in `markers` is the marker's ordinal. Starts and ends of all kinds share one
        // series, as they do in the editor.
        s.markers.push_back({std::string(kind->first), kind->second,
                             std::string(value("id").value_or("")), s.element()});
        if (kind->first == "bookmark" && kind->second) {
            // try_emplace keeps the first bookmark when a name comes twice.
            s.bookmarks.try_emplace(std::string(value("name").value_or("")), s.element());
        }
        if (kind->first == "commentRange") {
            // The start and the end of a range each count as a reference, so when a cut falls
            // between them both parts list the comment.
            s.comment_references.push_back({s.element(), std::string(value("id").value_or(""))});
        }
    }
}

void standalone_census::end(int depth, std::string_view local_name, std::string_view ns) {
    state& s = *state_;
    // Stands before the early return, so that an instruction is closed whether or not a paragraph
    // is open.
    if (depth == s.instruction_depth) s.instruction_depth = -1;
    if (s.paragraphs.empty() || ns != s.ns) return;
    state::paragraph& p = s.paragraphs.back();
    if (p.in_numbering && depth == p.depth + 2) p.in_numbering = false;
    if (p.in_properties && depth == p.depth + 1) {
        p.in_properties = false;
        // The end of w:pPr is the earliest point at which its last values are known. A second
        // w:pPr finds `decided` set and isn't read.
        if (!p.decided) s.decide(p);
    }
    if (depth == p.depth && local_name == "p") {
        // Reached by a paragraph without a child in the main namespace. It goes through decide()
        // all the same, as it does in the editor, so that both readings count alike.
        if (!p.decided) s.decide(p);
        s.paragraphs.pop_back();
    }
}

void standalone_census::text(int depth, std::string_view text) {
    state& s = *state_;
    // Characters can come in several pieces, hence the appending below. They belong to the
    // innermost open field, and instruction text outside a field is ignored.
    if (depth != s.instruction_depth || s.fields.empty()) return;
    state::field& f = s.fields.back();
    if (!f.instruction_done) f.instruction += text;
}

bool standalone_census::capture(int depth, std::string_view local_name, std::string_view ns) const {
    // Accepts the section properties of a paragraph that is itself a body element. Paragraphs in
    // tables and text boxes lie deeper, and theirs aren't taken.
    return depth == 2 && state_->in_paragraph_properties_of_body_paragraph &&
           local_name == "sectPr" && ns == state_->ns;
}

void standalone_census::take_captured(document::xml_node_ptr element) {
    // The callee keeps a copy, so the captured element can be freed when this returns.
    take_body_section(element.get());
}

// Files the break under the body element started last, so it has to be called while that element
// is still the current one. The sections are made continuous in the copy, and the caller's element
// isn't changed by that.
void standalone_census::take_body_section(xmlNode* element) {
    state& s = *state_;
    xmlNode* copy = s.kept.keep(element);
    document::make_sections_continuous(copy, s.ns);
    s.breaks.push_back({s.element(), copy});
}

// Needs the whole body read, and is meant to be called once: the copies of the section properties
// move into the plan and the list of breaks is cleared. Without parts the plan comes back empty.
standalone_plan standalone_census::plan(const body_plan& body, const std::set<std::string>& taken) {
    state& s = *state_;
    standalone_plan plan;
    plan.parts.resize(body.parts.size());
    if (body.parts.empty()) return plan;
    // Finds the first part that begins after the element and steps back one. With parts beginning
    // at 0, 4 and 9, element 4 finds the part at 9 and gives index 1, and element 3 gives 0. Parts
    // must be in order, and the element mustn't lie before the first, or the subtraction wraps.
    const auto part_of = [&body](std::size_t element) {
        const auto it = std::upper_bound(
            body.parts.begin(), body.parts.end(), element,
            [](std::size_t e, const planned_part& p) { return e < p.first_element; });
        return static_cast<std::size_t>(it - body.parts.begin()) - 1;
    };
    // With parts at 0, 4 and 9 and 12 elements in all, the last elements are 3, 8 and 11.
    const auto last_element = [&body](std::size_t part) {
        return part + 1 < body.parts.size() ? body.parts[part + 1].first_element - 1
                                            : body.total - 1;
    };

    // Lists: each part counts its items as a reader of the part alone would, in runs that a
    // list instance of the part's own starts at the source's numbers.
    plan.paragraph_lists.resize(s.items.size());
    // Ids above the source's largest can't clash with its instances. Each part counts from here
    // again, because each has a numbering entry of its own.
    const long first_new_id = s.numbering.largest_num_id() + 1;
    struct reader_state {
        std::string num_id;     // the instance its items are numbered in within the part
        std::string source_id;  // the source's instance of those items
        bool added = false;     // an instance the part adds
        std::array<int, level_count> starts{};
        std::array<int, level_count> value{};
        std::array<bool, level_count> used{};
        // The number a reader of the part gives the next item of this level: the one after the
        // last item, or the level's start if it has had none since it last began.
        int predicted(std::size_t level) const {
            return used[level] ? document::counted_on(value[level]) : starts[level];
        }
    };
    std::map<std::string, std::size_t> first_part_of_list;  // abstract id -> first part with it
    std::size_t part = 0;
    std::map<std::string, reader_state> readers;  // by abstract id, within the current part
    long next_id = first_new_id;
    for (std::size_t i = 0; i < s.items.size(); ++i) {
        const state::item& item = s.items[i];
        const auto* abstract = s.numbering.abstract_of(item.list.num_id);
        // Nothing is planned for the item, but its place in paragraph_lists stays, so later
        // ordinals don't shift.
        if (!abstract) continue;
        const std::size_t item_part = part_of(item.element);
        if (item_part != part) {
            // Items come in body order, so another part number means the former part is done. What
            // a reader counted there doesn't carry over.
            part = item_part;
            readers.clear();
            next_id = first_new_id;
        }
        const auto level = static_cast<std::size_t>(item.list.level);
        const int value = item.shown[level];
        // try_emplace stores the part of the list's first item and afterwards returns that one, so
        // this holds in a single part. Lists are followed by abstract definition, so instances
        // that share one are looked at together.
        const bool begins_here =
            first_part_of_list.try_emplace(abstract->id, part).first->second == part;
        auto it = readers.find(abstract->id);
        if (it == readers.end() && begins_here) {
            // The list begins in this part: its own instance counts as the source does.
            reader_state r;
            r.num_id = r.source_id = item.list.num_id;
            for (int l = 0; l < level_count; ++l) {
                r.starts[static_cast<std::size_t>(l)] = s.numbering.start_of(item.list.num_id, l);
            }
            it = readers.emplace(abstract->id, r).first;
        }
        // A new run is needed when the part has no count for the list yet, when the source changes
        // instance, or when the reader's number would be wrong. If a list of five is cut after
        // item 2, item 3 opens the next part with a start of 3; item 4 is then predicted from it
        // and stays in the same run.
        if (it == readers.end() || it->second.source_id != item.list.num_id ||
            it->second.predicted(level) != value) {
            // A run of the part's own: an instance that starts every level where the source
            // stands at this item.
            reader_state r;
            r.num_id = std::to_string(next_id++);
            r.source_id = item.list.num_id;
            r.added = true;
            r.starts = item.shown;
            plan.parts[part].lists.push_back({r.num_id, item.list.num_id, item.shown});
            it = readers.insert_or_assign(abstract->id, r).first;
        }
        reader_state& r = it->second;
        r.value[level] = value;
        r.used[level] = true;
        // An item makes deeper levels begin again where the definition says so. Clearing `used`
        // sends predicted() back to the level's start.
        for (int l = item.list.level + 1; l < level_count; ++l) {
            if (numbering_definitions::restarts(*abstract, l, item.list.level)) {
                r.used[static_cast<std::size_t>(l)] = false;
            }
        }
        // Items numbered by the source's own instance get no entry, which tells the editor to
        // leave those paragraphs alone.
        if (r.added) plan.paragraph_lists[i] = r.num_id;
    }

    // The searches below take the first break at or after an element, and the one before it, so
    // the breaks have to be in body order.
    std::sort(s.breaks.begin(), s.breaks.end(),
              [](const auto& a, const auto& b) { return a.element < b.element; });

    // Notes: a part's first note has the number it has in the source. Where the source numbers
    // them again in each section, a part that begins inside a section goes on from where its
    // section's notes stood, and one that begins a section needs nothing; numbered again on each
    // page, a part's notes are left to the reader's pages.
    const auto note_starts = [&](const std::vector<std::size_t>& references,
                                 const note_settings& settings_of_kind,
                                 std::optional<int> standalone_part::*start,
                                 const char* properties_name) {
        const bool continuous =
            settings_of_kind.restart == "continuous" && !s.notes_restart_in_sections;
        // The first part begins where the source does and needs no start of its own.
        for (std::size_t k = 1; k < body.parts.size(); ++k) {
            const std::size_t first = body.parts[k].first_element;
            // Counts the references from element `from` up to the part's first element, that one
            // left out, as the distance between two binary searches.
            const auto notes_before = [&](std::size_t from) {
                return std::lower_bound(references.begin(), references.end(), first) -
                       std::lower_bound(references.begin(), references.end(), from);
            };
            if (continuous) {
                // With a start of 1 and three notes ahead of the part, its first note is number 4.
                // With none ahead, the start in the settings already fits.
                if (const auto before = notes_before(0); before > 0)
                    plan.parts[k].*start = document::counted_on(settings_of_kind.start, before);
                continue;
            }
            // Section properties stand at the end of their section, so the first break at or after
            // a part's beginning describes the section it begins in. With breaks at 5 and 20 and a
            // part beginning at 12, the break at 20 governs, the section began at 6, and the notes
            // in elements 6 to 11 are counted.
            const auto governing = std::find_if(s.breaks.begin(), s.breaks.end(),
                                                [&](const auto& b) { return b.element >= first; });
            if (governing == s.breaks.end()) continue;
            const note_settings section =
                section_notes(governing->properties, properties_name, settings_of_kind);
            if (section.restart != "eachSect") continue;
            const std::size_t section_begin =
                governing == s.breaks.begin() ? 0 : std::prev(governing)->element + 1;
            if (section_begin >= first) continue;
            if (const auto before = notes_before(section_begin); before > 0)
                plan.parts[k].*start = document::counted_on(section.start, before);
        }
    };
    note_starts(s.footnotes, s.footnote_settings, &standalone_part::footnote_start, "footnotePr");
    note_starts(s.endnotes, s.endnote_settings, &standalone_part::endnote_start, "endnotePr");

    // Captions: the first sequence field of each identifier in a part starts at its number,
    // unless a reader numbers it so anyway: after a heading in the part that it starts again
    // after.
    std::set<std::pair<std::size_t, std::string>> met;
    for (const auto& f : s.sequence_fields) {
        const std::size_t k = part_of(f.element);
        // The identifier is marked as met before the other tests, so a later field of the same
        // identifier gets no reset in this part, even if the first one needed none.
        if (!met.insert({k, f.identifier}).second || f.keeps_its_reset || k == 0) continue;
        if (f.started_after && *f.started_after >= body.parts[k].first_element) continue;
        // A reader starts a sequence at 1 unaided. With figures 1 to 3 in the first part, the
        // first figure of the second gets 4 here, and the editor turns that into \r 4.
        if (f.value != 1) plan.sequence_resets[f.ordinal] = f.value;
    }

    // Markers: one whose other end stands in another part is left out.
    std::map<std::pair<std::string, std::string>, std::array<std::optional<std::size_t>, 2>> ends;
    for (std::size_t m = 0; m < s.markers.size(); ++m) {
        // Slot 0 is the start and slot 1 the end. When an id comes twice the first marker of each
        // sort counts, and a pair with one side missing is left as it is.
        auto& pair = ends[{s.markers[m].kind, s.markers[m].id}];
        auto& end = pair[s.markers[m].is_start ? 0 : 1];
        if (!end) end = m;
    }
    for (const auto& [key, pair] : ends) {
        if (!pair[0] || !pair[1]) continue;
        if (part_of(s.markers[*pair[0]].element) != part_of(s.markers[*pair[1]].element)) {
            // Both ordinals go in, so that neither part is left with half a pair.
            plan.dropped_markers.insert(*pair[0]);
            plan.dropped_markers.insert(*pair[1]);
        }
    }

    // Sections: a part ends with the section properties of the first break at or after its
    // last element, and its note starts go to its first section.
    for (std::size_t k = 0; k < body.parts.size(); ++k) {
        // Parts can share one properties node: when a section spans three parts, the break at its
        // end governs each of them. That is why final_section_text() takes its edit back.
        const auto governing = std::find_if(s.breaks.begin(), s.breaks.end(), [&](const auto& b) {
            return b.element >= last_element(k);
        });
        if (governing == s.breaks.end()) continue;
        plan.parts[k].final_section = governing->properties;
        // True when the part holds no break ahead of the governing one. Its note starts then go on
        // the closing properties; otherwise the editor puts them on the first break it meets.
        plan.parts[k].one_section = std::none_of(s.breaks.begin(), governing, [&](const auto& b) {
            return b.element >= body.parts[k].first_element;
        });
    }
    // `final_section` points into these copies, so the plan has to own them and must live as long
    // as those pointers are used.
    plan.sections = std::move(s.kept);
    s.breaks.clear();

    // What each part refers to: its elements' references, and those of the section properties
    // it ends with (its headers and footers).
    const auto gather = [&](const std::vector<state::reference>& references,
                            std::set<std::string> standalone_part::*into) {
        for (const auto& r : references) (plan.parts[part_of(r.element)].*into).insert(r.id);
    };
    gather(s.relationship_references, &standalone_part::relationship_ids);
    gather(s.footnote_references, &standalone_part::footnote_ids);
    gather(s.endnote_references, &standalone_part::endnote_ids);
    gather(s.comment_references, &standalone_part::comment_ids);
    for (auto& part : plan.parts) {
        if (!part.final_section) continue;
        // Walks the section properties and what is below them. Attributes are chosen by namespace
        // rather than by name, as in start().
        for (xmlNode* n = part.final_section; n;
             n = document::next_element(n, part.final_section)) {
            for (xmlAttr* a = n->properties; a; a = a->next) {
                if (a->ns &&
                    (as_view(a->ns->href) == document::transitional_relationships_namespace ||
                     as_view(a->ns->href) == document::strict_relationships_namespace)) {
                    // xmlNodeGetContent returns a newly allocated string that the caller has to
                    // free.
                    const document::xml_char_ptr id(
                        xmlNodeGetContent(reinterpret_cast<xmlNode*>(a)));
                    part.relationship_ids.insert(std::string(as_view(id.get())));
                }
            }
        }
    }

    // Links and cross-references to a bookmark in another part: a link goes to that part's file,
    // a cross-reference keeps the result it showed.
    const auto bookmark_part = [&](const std::string& name) -> std::optional<std::size_t> {
        // A bookmark that wasn't met in the body gives nothing, and links and fields that name it
        // stay unchanged.
        const auto it = s.bookmarks.find(name);
        if (it == s.bookmarks.end()) return std::nullopt;
        return part_of(it->second);
    };
    std::vector<std::map<std::string, std::string>> link_ids(body.parts.size());  // file -> id
    std::vector<std::size_t> next_link(body.parts.size(), 1);
    for (const auto& l : s.links) {
        const std::size_t from = part_of(l.element);
        const auto to = bookmark_part(l.anchor);
        if (!to || *to == from) continue;
        const std::string& file = body.parts[*to].file_name;
        // One relationship serves all links from a part to the same file: the first link makes
        // rIdPart1, and a second one to another bookmark in that file finds it again. Each part
        // has its own map and counts from 1.
        auto [it, added] = link_ids[from].try_emplace(file);
        if (added) {
            do {
                // Ids in `taken` are passed over: if rIdPart1 is among them, the first new link
                // gets rIdPart2.
                it->second = "rIdPart" + std::to_string(next_link[from]++);
            } while (taken.contains(it->second));
            plan.parts[from].links.emplace_back(it->second, file);
        }
        plan.retargeted_links[l.ordinal] = it->second;
    }
    for (const auto& f : s.reference_fields) {
        const auto to = bookmark_part(f.bookmark);
        // A reference within its own part still finds its bookmark there and stays a live field.
        if (to && *to != part_of(f.element)) plan.replaced_fields.insert(f.ordinal);
    }
    return plan;
}

// ---------------------------------------------------------------------------------------------
// The editor

struct standalone_editor::state {
    // Reads the numbering definitions from the package again, so that decide() finds the same list
    // items as the census. `plan` and `styles` are references, so both objects must outlive the
    // editor.
    state(const standalone_plan& p, std::string namespace_uri,
          const document::wordml_package& package)
        : plan(p),
          ns(std::move(namespace_uri)),
          styles(package.styles),
          source(package),
          numbering(source.definitions) {}

    const standalone_plan& plan;
    std::string ns;
    const std::vector<document::style>& styles;
    numbering_source source;
    const numbering_definitions& numbering;

    struct paragraph {
        xmlNode* node = nullptr;
        bool decided = false;
    };
    std::vector<paragraph> paragraphs;
    // List items met so far, over all parts. Like the counts of fields, hyperlinks and markers it
    // isn't set back when a part begins, because the plan's ordinals run through the whole source.
    std::size_t numbered = 0;

    struct field {
        std::size_t ordinal = 0;
        bool instruction_done = false;
        bool replaced = false;  // by the result it showed
    };
    std::vector<field> fields;
    std::size_t field_count = 0;
    std::vector<xmlNode*> dropped;  // elements left out when they end
    std::size_t hyperlink_count = 0;

    void drop(xmlNode* element) { dropped.push_back(element); }

    // Points a hyperlink to a relationship of the part.
    void link(xmlNode* hyperlink, const std::string& relationship) {
        // Readers take the id for a relationship only in the namespace of the document's own
        // flavour. The w:anchor attribute stays beside it, so the link opens the other file at the
        // bookmark.
        const std::string_view href = ns == document::strict_main_namespace
                                          ? document::strict_relationships_namespace
                                          : document::transitional_relationships_namespace;
        const std::string uri(href);
        xmlNs* r = xmlSearchNsByHref(hyperlink->doc, hyperlink, document::as_xml(uri.c_str()));
        // A declaration already in scope is reused, and the hyperlink gets one of its own when
        // none is found.
        if (!r) r = xmlNewNs(hyperlink, document::as_xml(uri.c_str()), document::as_xml("r"));
        if (!r || !xmlSetNsProp(hyperlink, r, document::as_xml("id"),
                                document::as_xml(relationship.c_str()))) {
            throw error("out of memory");
        }
    }

    std::size_t marker_count = 0;
    // One slot is enough because these markers are empty elements: each ends before the next one
    // starts.
    xmlNode* last_marker = nullptr;
    std::size_t last_marker_ordinal = 0;

    std::size_t part = 0;
    bool part_notes_placed = false;

    std::optional<std::string> value_of(const xmlNode* element, const char* name) const {
        return document::attribute(element, ns, name);
    }

    // The list item of a paragraph from its own properties, read as the census reads them: the
    // last w:pStyle of its first w:pPr, and the last w:numId and w:ilvl with a value in any of
    // its w:numPr. The new instance given, if any, goes into that w:numId, which readers take.
    void decide(paragraph& p) {
        p.decided = true;
        xmlNode* properties = document::child_named(p.node, "pPr");
        std::string style;
        std::optional<std::string> num_id;
        std::optional<int> level;
        xmlNode* numbering_properties = nullptr;  // the last w:numPr
        xmlNode* id_element = nullptr;
        xmlNode* level_element = nullptr;
        for (xmlNode* c = properties ? properties->children : nullptr; c; c = c->next) {
            if (is_element(c, ns, "pStyle")) {
                style = value_of(c, "val").value_or("");
            } else if (is_element(c, ns, "numPr")) {
                numbering_properties = c;
                for (xmlNode* n = c->children; n; n = n->next) {
                    if (is_element(n, ns, "numId")) {
                        if (auto v = value_of(n, "val")) {
                            num_id = std::move(v);
                            id_element = n;
                        }
                    } else if (is_element(n, ns, "ilvl")) {
                        if (auto v = value_of(n, "val")) {
                            level = number(*v);
                            level_element = n;
                        }
                    }
                }
            }
        }
        const auto item = numbering.item_of(num_id, level, style, styles);
        if (!item) return;
        // Counted for each list item, changed or not, so that the ordinal stays equal to the
        // item's index in the census.
        const std::size_t ordinal = numbered++;
        if (ordinal >= plan.paragraph_lists.size() || !plan.paragraph_lists[ordinal]) return;
        const std::string& list = *plan.paragraph_lists[ordinal];
        if (!properties) {
            // Needed when a list reaches the paragraph through its style. w:pPr has to be the
            // first element of a paragraph, so it goes ahead of the first child element already
            // there.
            properties = document::new_element(p.node, "pPr");
            xmlNode* first = p.node->children;
            while (first && first->type != XML_ELEMENT_NODE) first = first->next;
            if (first) {
                xmlAddPrevSibling(first, properties);
            } else {
                xmlAddChild(p.node, properties);
            }
        }
        if (!numbering_properties) {
            // The names passed below are the elements that the schema puts before w:numPr.
            numbering_properties = document::new_element(properties, "numPr");
            document::insert_child(
                properties, numbering_properties,
                {"pStyle", "keepNext", "keepLines", "pageBreakBefore", "framePr", "widowControl"});
        }
        // A w:ilvl without a value wasn't picked up above; it is found here and not doubled.
        if (!level_element) level_element = document::child_named(numbering_properties, "ilvl");
        if (!level_element) {
            level_element = document::new_element(numbering_properties, "ilvl");
            document::insert_child(numbering_properties, level_element, {});
            // Writes out the level that item_of() found, so that the item stays on it under the
            // new instance.
            document::set_attribute(level_element, "val", std::to_string(item->level));
        }
        if (!id_element) id_element = document::child_named(numbering_properties, "numId");
        if (!id_element) {
            id_element = document::new_element(numbering_properties, "numId");
            // The schema wants w:ilvl first and w:numId after it.
            xmlAddNextSibling(level_element, id_element);
        }
        document::set_attribute(id_element, "val", list);
    }

    // A complex field's instruction has ended: the first caption field of its identifier in
    // the part gets its reset switch, in a run of its own before `run`.
    void instruction_complete(field& f, xmlNode* run) {
        // Set before the early return, so that a later character of the same field doesn't come
        // here again.
        f.instruction_done = true;
        const auto reset = plan.sequence_resets.find(f.ordinal);
        if (reset == plan.sequence_resets.end() || !run) return;
        xmlNode* added = document::new_element(run, "r");
        xmlNode* instruction = document::new_element(run, "instrText");
        xmlAddChild(added, instruction);
        // Readers join the pieces of an instruction, so "SEQ Figure" and this run together read
        // "SEQ Figure \r 4". The blanks keep the switch apart from its neighbours, and the
        // space-preserve mark below keeps the blanks.
        xmlNodeSetContent(
            instruction, document::as_xml((" \\r " + std::to_string(reset->second) + " ").c_str()));
        xmlNodeSetSpacePreserve(instruction, 1);
        xmlAddPrevSibling(run, added);
    }
};

standalone_editor::standalone_editor(const standalone_plan& plan, std::string main_namespace,
                                     const document::wordml_package& package)
    : state_(std::make_unique<state>(plan, std::move(main_namespace), package)) {}

standalone_editor::~standalone_editor() = default;

// Has to be called before the part's first element. Just the part number and the note placement
// start afresh; the ordinals run on.
void standalone_editor::begin_part(std::size_t part) {
    state_->part = part;
    state_->part_notes_placed = false;
}

// The element's attributes and its place in the tree are known at this point, so links and simple
// fields are changed at once. What depends on content, or takes an element out, is put off to
// element_ended().
void standalone_editor::element_started(xmlNode* element) {
    state& s = *state_;
    if (!element->ns || as_view(element->ns->href) != s.ns) return;
    const std::string_view name = as_view(element->name);
    if (!s.paragraphs.empty()) {
        state::paragraph& p = s.paragraphs.back();
        // The census's rule again: the first child other than w:pPr settles the paragraph, ahead
        // of paragraphs nested in it.
        if (element->parent == p.node && !p.decided && name != "pPr") s.decide(p);
    }
    if (name == "p") {
        s.paragraphs.push_back({element, false});
    } else if (name == "hyperlink") {
        const std::size_t ordinal = s.hyperlink_count++;
        if (const auto it = s.plan.retargeted_links.find(ordinal);
            it != s.plan.retargeted_links.end()) {
            s.link(element, it->second);
        }
    } else if (name == "instrText") {
        // Of a cross-reference to another part, the instruction and the begin, separate and end
        // characters go. The runs of the result between them stay as ordinary text.
        if (!s.fields.empty() && s.fields.back().replaced && !s.fields.back().instruction_done) {
            s.drop(element);
        }
    } else if (name == "fldSimple") {
        const std::size_t ordinal = s.field_count++;
        // A cross-reference to another part is left out, its result kept, when it ends.
        if (s.plan.replaced_fields.contains(ordinal)) s.drop(element);
        if (const auto reset = s.plan.sequence_resets.find(ordinal);
            reset != s.plan.sequence_resets.end()) {
            // The instruction is an attribute here, so the switch is appended to it: "SEQ Figure"
            // becomes "SEQ Figure \r 4".
            document::set_attribute(element, "instr",
                                    s.value_of(element, "instr").value_or("") + " \\r " +
                                        std::to_string(reset->second) + " ");
        }
    } else if (name == "fldChar") {
        const std::string type = s.value_of(element, "fldCharType").value_or("");
        if (type == "begin") {
            const std::size_t ordinal = s.field_count++;
            const bool replaced = s.plan.replaced_fields.contains(ordinal);
            s.fields.push_back({ordinal, false, replaced});
            if (replaced) s.drop(element);
        } else if (!s.fields.empty()) {
            state::field& f = s.fields.back();
            // The first character after "begin" closes the instruction. Its parent is the run that
            // the reset switch goes in front of.
            if (!f.instruction_done) s.instruction_complete(f, element->parent);
            if (f.replaced) s.drop(element);
            if (type == "end") s.fields.pop_back();
        }
    } else if (marker_kind(name)) {
        s.last_marker = element;
        s.last_marker_ordinal = s.marker_count++;
    }
}

// Returns whether the element stays in the part. Elements of other namespaces stay untouched.
bool standalone_editor::element_ended(xmlNode* element) {
    state& s = *state_;
    if (!element->ns || as_view(element->ns->href) != s.ns) return true;
    const std::string_view name = as_view(element->name);
    if (!s.paragraphs.empty()) {
        state::paragraph& p = s.paragraphs.back();
        // w:pPr is edited at its end, when its properties are in the tree.
        if (name == "pPr" && element->parent == p.node && !p.decided) s.decide(p);
        if (element == p.node) {
            if (!p.decided) s.decide(p);
            s.paragraphs.pop_back();
        }
    }
    if (element == s.last_marker) {
        // Forgotten at once, since a left-out node may be freed and a later element could then
        // have the same address.
        s.last_marker = nullptr;
        return !s.plan.dropped_markers.contains(s.last_marker_ordinal);
    }
    if (const auto it = std::find(s.dropped.begin(), s.dropped.end(), element);
        it != s.dropped.end()) {
        // Removed from the list for the same reason: the address may come to belong to another
        // element.
        s.dropped.erase(it);
        // A simple field leaves its result in its place.
        if (name == "fldSimple") {
            // Each child moves to the place just before the field, which keeps their order: of A
            // and B, A goes first and B then lands between A and the field.
            while (xmlNode* child = element->children) {
                xmlUnlinkNode(child);
                xmlAddPrevSibling(element, child);
            }
        }
        return false;
    }
    // The first section break in a part of several sections carries its note starts.
    if (name == "sectPr" && !s.part_notes_placed && s.part < s.plan.parts.size() &&
        !s.plan.parts[s.part].one_section) {
        // Counts section properties of paragraphs directly in the body, as capture() does. Those
        // in text boxes neither get the note starts nor use up the one placement.
        const xmlNode* properties = element->parent;
        const xmlNode* paragraph = properties ? properties->parent : nullptr;
        if (properties && paragraph && document::is_element(properties, s.ns, "pPr") &&
            document::is_element(paragraph, s.ns, "p") && paragraph->parent &&
            document::is_element(paragraph->parent, s.ns, "body")) {
            // Set even when the part has no note starts, so that its later breaks are passed over.
            s.part_notes_placed = true;
            const standalone_part& part = s.plan.parts[s.part];
            // keep() hands new nodes to the tree; without it they would go with the temporary at
            // the end of this statement.
            note_starts_edit(element, part.footnote_start, part.endnote_start).keep();
        }
    }
    return true;
}

// Gives an empty text for a part without closing properties. The note starts go in here just for a
// part of one section, because in a part of several the editor has put them on the first break.
std::string final_section_text(const standalone_part& part) {
    if (!part.final_section) return {};
    document::element_serialiser serialiser;
    if (!part.one_section || (!part.footnote_start && !part.endnote_start)) {
        return std::string(serialiser.serialise(part.final_section->doc, part.final_section));
    }
    // The node belongs to the plan and other parts may end with it too, so the edit lasts only
    // while this part's text is made.
    note_starts_edit edit(part.final_section, part.footnote_start, part.endnote_start);
    std::string text(serialiser.serialise(part.final_section->doc, part.final_section));
    edit.undo();
    return text;
}

// ---------------------------------------------------------------------------------------------
// The parts a standalone part changes

struct standalone_parts::state {
    // Keeps one parsed numbering tree, which numbering_with() extends for a part and then
    // restores.
    explicit state(const document::wordml_package& package)
        : source(package),
          numbering_name(package.numbering_part ? package.numbering_part->name : std::string()) {}

    numbering_source source;
    std::string numbering_name;

    // A copy of the abstract definition `of` as list `id`, whose levels start at `starts`: a
    // reader of the part alone shows a level that has no item yet at its start, so the copy's
    // starts are the numbers the source stands at. What ties it to a style (its levels'
    // paragraph styles, a numbering style link) stays with the original.
    xmlNode* abstract_copy(xmlNode* of, const std::string& id, const std::string& ns,
                           const std::array<int, level_count>& starts) const {
        // The clone is deep and stays in the same document; the original's parent is passed as
        // context for namespaces. The clone isn't linked into the tree, which is left to the
        // caller.
        xmlNode* copy = nullptr;
        if (xmlDOMWrapCloneNode(nullptr, source.tree.get(), of, &copy, source.tree.get(),
                                of->parent, 1, 0) != 0 ||
            !copy) {
            throw error("out of memory");
        }
        document::set_attribute(copy, "abstractNumId", id);
        for (xmlNode* c = copy->children; c;) {
            // Read ahead, since `c` may be freed below.
            xmlNode* next = c->next;
            if (is_element(c, ns, "nsid") || is_element(c, ns, "tmpl") ||
                is_element(c, ns, "styleLink") || is_element(c, ns, "numStyleLink")) {
                // An owning pointer made for the linked node unlinks and frees it when the block
                // ends. These children identify the definition or tie it to a style, so they
                // belong to the original alone.
                document::xml_node_ptr dropped(c);
            } else if (is_element(c, ns, "lvl")) {
                const auto level = number(document::attribute(c, ns, "ilvl").value_or(""));
                // A level outside the range has no entry in `starts` and keeps the start it was
                // copied with.
                if (level && *level >= 0 && *level < level_count) {
                    xmlNode* start = document::child_named(c, "start");
                    if (!start) {
                        start = document::new_element(c, "start");
                        // w:start comes first in a w:lvl, hence the empty list of elements before
                        // it.
                        document::insert_child(c, start, {});
                    }
                    document::set_attribute(
                        start, "val", std::to_string(starts[static_cast<std::size_t>(*level)]));
                }
                if (xmlNode* style = document::child_named(c, "pStyle")) {
                    document::xml_node_ptr dropped(style);
                }
            }
            c = next;
        }
        return copy;
    }

    // Adds a copied definition and a new instance for each list to the source's tree, serialises
    // it and takes them out again. The method is const, yet the tree changes while it runs, so two
    // calls on one object mustn't overlap.
    std::string numbering_with(const std::vector<added_list>& lists) const {
        xmlDoc* doc = source.tree.get();
        xmlNode* root = xmlDocGetRootElement(doc);
        const std::string ns = root_namespace(doc);
        std::map<std::string, xmlNode*, std::less<>> instances, abstracts;
        xmlNode* last_instance = nullptr;
        xmlNode* last_abstract = nullptr;
        long next_abstract_id = 0;
        for (xmlNode* n = root->children; n; n = n->next) {
            if (is_element(n, ns, "num")) {
                instances[document::attribute(n, ns, "numId").value_or("")] = n;
                last_instance = n;
            } else if (is_element(n, ns, "abstractNum")) {
                const std::string id = document::attribute(n, ns, "abstractNumId").value_or("");
                abstracts[id] = n;
                last_abstract = n;
                // Ends one above the largest id found: ids 0 and 3 give 4. An id that is no number
                // counts as 0.
                next_abstract_id =
                    std::max<long>(next_abstract_id, long{number(id).value_or(0)} + 1);
            }
        }
        // Owns what is added, so that if a later step throws, the vector's destructor still takes
        // these nodes out of the tree.
        std::vector<document::xml_node_ptr> added;
        for (const added_list& list : lists) {
            const auto like = instances.find(list.like);
            const auto* definition = source.definitions.abstract_of(list.like);
            // A list whose source instance or definition can't be found is skipped.
            if (like == instances.end() || !definition) continue;
            const auto abstract_node = abstracts.find(definition->id);
            if (abstract_node == abstracts.end()) continue;
            const std::string abstract_id = std::to_string(next_abstract_id++);
            xmlNode* abstract = abstract_copy(abstract_node->second, abstract_id, ns, list.starts);
            added.emplace_back(abstract);
            // The schema wants the w:abstractNum elements ahead of the w:num elements. Definitions
            // are therefore chained after the last definition and instances after the last
            // instance, both in the order of `lists`.
            xmlAddNextSibling(last_abstract, abstract);
            last_abstract = abstract;

            xmlNode* num = document::new_element(root, "num");
            added.emplace_back(num);
            if (last_instance) {
                xmlAddNextSibling(last_instance, num);
            } else {
                xmlAddNextSibling(last_abstract, num);
            }
            last_instance = num;
            document::set_attribute(num, "numId", list.num_id);
            xmlNode* abstract_reference = document::new_element(root, "abstractNumId");
            xmlAddChild(num, abstract_reference);
            document::set_attribute(abstract_reference, "val", abstract_id);
            // Each level gets its start in the instance as well as in the copied definition.
            // Within a w:lvlOverride the schema puts w:startOverride before w:lvl, so the start is
            // added first.
            for (int l = 0; l < level_count; ++l) {
                xmlNode* override_element = document::new_element(root, "lvlOverride");
                xmlAddChild(num, override_element);
                document::set_attribute(override_element, "ilvl", std::to_string(l));
                xmlNode* start = document::new_element(root, "startOverride");
                xmlAddChild(override_element, start);
                document::set_attribute(start, "val",
                                        std::to_string(list.starts[static_cast<std::size_t>(l)]));
                // The source instance's own format for the level goes along.
                for (xmlNode* o = like->second->children; o; o = o->next) {
                    if (!is_element(o, ns, "lvlOverride") ||
                        document::attribute(o, ns, "ilvl").value_or("") != std::to_string(l)) {
                        continue;
                    }
                    xmlNode* format = document::child_named(o, "lvl");
                    if (!format) continue;
                    xmlNode* copy = nullptr;
                    if (xmlDOMWrapCloneNode(nullptr, doc, format, &copy, doc, override_element, 1,
                                            0) == 0 &&
                        copy) {
                        xmlAddChild(override_element, copy);
                    }
                }
            }
        }
        std::string text = serialise_document(doc);
        // The added definitions are unlinked and freed: the tree is the source's again.
        while (!added.empty()) added.pop_back();
        return text;
    }
};

standalone_parts::standalone_parts(const document::wordml_package& package)
    : state_(std::make_unique<state>(package)) {}

standalone_parts::~standalone_parts() = default;

// Pairs an entry's name with its new bytes. The numbering part is the one entry that can appear,
// and it does when the part has lists of its own; an empty result means nothing is replaced.
std::vector<std::pair<std::string, std::string>> standalone_parts::replaced(
    const standalone_part& part) const {
    std::vector<std::pair<std::string, std::string>> entries;
    if (!part.lists.empty() && state_->source.tree) {
        entries.emplace_back(state_->numbering_name, state_->numbering_with(part.lists));
    }
    return entries;
}

}  // namespace quirelane::engine
