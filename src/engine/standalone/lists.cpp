#include "engine/standalone/lists.h"

#include <algorithm>

#include "document/error.h"
#include "document/wordml/wordml_edit.h"
#include "document/xml/xml_names.h"
#include "engine/standalone/attribute_values.h"
#include "engine/standalone/parsed_part.h"

namespace quirelane::engine::standalone {

using document::is_element;
using document::numbering_definitions;

// ---------------------------------------------------------------------------------------------
// The first pass: the number every item shows in the source

list_census::list_census(std::shared_ptr<const numbering_source> source,
                         const std::vector<document::style>& styles)
    : styles_(styles), source_(std::move(source)), counter_(source_->definitions()) {}

// Replayed content is not skipped here, unlike in paragraph(): an id named in a copy still has to
// find its definition in the part's numbering.
void list_census::element(const met_element& e) {
    if (e.main() && e.local_name == "numId") {
        named_.push_back({e.body_element, std::string(e.value("val").value_or(""))});
    }
}

void list_census::paragraph(const met_paragraph& p) {
    // A replayed paragraph is a second copy of one already met. Counting it again would move every
    // later number of its list on by one.
    if (p.step.replayed || !p.step.ordinal) return;
    const paragraph_properties& properties = p.properties;
    const auto list = source_->definitions().item_of(properties.num_id, properties.level,
                                                     properties.style, styles_);
    if (!list) return;
    item i{*p.step.ordinal, p.body_element, *list, {}};
    // Counting comes first, so that the other levels are read as this item leaves them. Levels
    // above keep the number they show; levels below hold what their next item would take.
    const int value = counter_.count(*list);
    for (int l = 0; l < level_count; ++l) {
        i.shown[static_cast<std::size_t>(l)] =
            l < list->level ? counter_.shown(*list, l)
                            : (l == list->level ? value : counter_.next(*list, l));
    }
    items_.push_back(std::move(i));
}

void list_census::decide_changes(const part_layout& layout, standalone::run_changes& plan) {
    plan.numbering = source_;
    for (const named_list& n : named_) {
        auto& ids = plan.parts[layout.part_of(n.element)].num_ids;
        if (ids.empty() || ids.back() != n.id) ids.push_back(n.id);
    }
    for (auto& part : plan.parts) {
        std::sort(part.num_ids.begin(), part.num_ids.end());
        part.num_ids.erase(std::unique(part.num_ids.begin(), part.num_ids.end()),
                           part.num_ids.end());
    }
    const numbering_definitions& numbering = source_->definitions();
    const long first_new_id = numbering.largest_num_id() + 1;
    struct reader_state {
        std::string num_id;     // the instance its items are numbered in within the part
        std::string source_id;  // the source's instance of those items
        bool added = false;     // an instance the part adds
        std::array<int, level_count> starts{};
        std::array<int, level_count> value{};
        std::array<bool, level_count> used{};
        int predicted(std::size_t level) const {
            return used[level] ? document::counted_on(value[level]) : starts[level];
        }
    };
    std::map<std::string, std::size_t> first_part_of_list;  // abstract id -> first part with it
    std::size_t part = 0;
    std::map<std::string, reader_state> readers;  // by abstract id, within the current part
    long next_id = first_new_id;
    for (const item& item : items_) {
        const auto* abstract = numbering.abstract_of(item.list.num_id);
        if (!abstract) continue;
        const std::size_t item_part = layout.part_of(item.element);
        if (item_part != part) {
            part = item_part;
            readers.clear();
            next_id = first_new_id;
        }
        const auto level = static_cast<std::size_t>(item.list.level);
        const int value = item.shown[level];
        const bool begins_here =
            first_part_of_list.try_emplace(abstract->id, part).first->second == part;
        auto it = readers.find(abstract->id);
        if (it == readers.end() && begins_here) {
            // The list begins in this part: its own instance counts as the source does.
            reader_state r;
            r.num_id = r.source_id = item.list.num_id;
            for (int l = 0; l < level_count; ++l) {
                r.starts[static_cast<std::size_t>(l)] = numbering.start_of(item.list.num_id, l);
            }
            it = readers.emplace(abstract->id, r).first;
        }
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
        for (int l = item.list.level + 1; l < level_count; ++l) {
            if (numbering_definitions::restarts(*abstract, l, item.list.level)) {
                r.used[static_cast<std::size_t>(l)] = false;
            }
        }
        if (r.added) {
            plan.paragraph_lists[item.paragraph] = r.num_id;
            plan.edits(item.element);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The second pass: a paragraph goes into the list instance its part gives it

list_editor::list_editor(const standalone::run_changes& plan, std::string ns,
                         const std::vector<document::style>& styles)
    : plan_(plan), ns_(std::move(ns)), styles_(styles) {}

// The new instance goes into the w:numId that readers take, the last with a value.
void list_editor::paragraph(xmlNode* paragraph, const walk_step& step) {
    if (!step.ordinal) return;
    const auto planned = plan_.paragraph_lists.find(*step.ordinal);
    if (planned == plan_.paragraph_lists.end()) return;
    paragraph_properties_in_tree read = read_paragraph_properties(paragraph, ns_);
    // The item is worked out again from the tree because its level can come from the style, and
    // that level is needed below when the paragraph has none of its own.
    const auto item = plan_.numbering->definitions().item_of(
        read.properties.num_id, read.properties.level, read.properties.style, styles_);
    if (!item) return;
    xmlNode* properties = read.properties_element;
    if (!properties) {
        properties = document::new_element(paragraph, "pPr");
        // The schema wants w:pPr ahead of all other content in a paragraph, so it goes before the
        // first element, past any text nodes.
        xmlNode* first = paragraph->children;
        while (first && first->type != XML_ELEMENT_NODE) first = first->next;
        if (first) {
            xmlAddPrevSibling(first, properties);
        } else {
            xmlAddChild(paragraph, properties);
        }
    }
    xmlNode* numbering_properties = read.numbering_element;
    if (!numbering_properties) {
        numbering_properties = document::new_element(properties, "numPr");
        // The names are the siblings that the schema puts before w:numPr; the new element goes
        // behind those that are present.
        document::insert_child(
            properties, numbering_properties,
            {"pStyle", "keepNext", "keepLines", "pageBreakBefore", "framePr", "widowControl"});
    }
    xmlNode* level_element = read.level_element;
    if (!level_element) level_element = document::child_named(numbering_properties, "ilvl");
    // Numbering written on the paragraph without a level would count as level 0. An item whose
    // style puts it at level 2 therefore gets a w:ilvl of 2 beside its new id, while a w:ilvl
    // already there stays as it is.
    if (!level_element) {
        level_element = document::new_element(numbering_properties, "ilvl");
        document::insert_child(numbering_properties, level_element, {});
        document::set_attribute(level_element, "val", std::to_string(item->level));
    }
    xmlNode* id_element = read.id_element;
    if (!id_element) id_element = document::child_named(numbering_properties, "numId");
    if (!id_element) {
        id_element = document::new_element(numbering_properties, "numId");
        // The schema's order is w:ilvl, then w:numId.
        xmlAddNextSibling(level_element, id_element);
    }
    document::set_attribute(id_element, "val", planned->second);
}

}  // namespace quirelane::engine::standalone
