#include "engine/standalone/lists.h"

#include <algorithm>

#include "document/error.h"
#include "document/wordml_edit.h"
#include "document/xml_names.h"
#include "engine/standalone/attribute_values.h"
#include "engine/standalone/parsed_part.h"

namespace quirelane::engine::standalone {

using document::is_element;
using document::numbering_definitions;

numbering_source::numbering_source(const document::wordml_package& package)
    : tree(parse_part(package.package, package.numbering_part)),
      definitions(
          tree ? numbering_definitions::read(tree.get(), root_namespace(tree.get()), package.styles)
               : numbering_definitions()) {}

// ---------------------------------------------------------------------------------------------
// The first pass: the number every item shows in the source

list_census::list_census(const document::wordml_package& package,
                         const std::vector<document::style>& styles)
    : styles_(styles), source_(package), counter_(source_.definitions) {}

void list_census::paragraph(const met_paragraph& p) {
    if (p.step.replayed || !p.step.ordinal) return;
    const paragraph_properties& properties = p.properties;
    const auto list =
        source_.definitions.item_of(properties.num_id, properties.level, properties.style, styles_);
    if (!list) return;
    item i{*p.step.ordinal, p.body_element, *list, {}};
    const int value = counter_.count(*list);
    for (int l = 0; l < level_count; ++l) {
        i.shown[static_cast<std::size_t>(l)] =
            l < list->level ? counter_.shown(*list, l)
                            : (l == list->level ? value : counter_.next(*list, l));
    }
    items_.push_back(std::move(i));
}

void list_census::plan(const part_layout& layout, standalone_plan& plan) {
    const numbering_definitions& numbering = source_.definitions;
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
        if (r.added) plan.paragraph_lists[item.paragraph] = r.num_id;
    }
}

// ---------------------------------------------------------------------------------------------
// The second pass: a paragraph goes into the list instance its part gives it

list_editor::list_editor(const standalone_plan& plan, std::string ns,
                         const document::wordml_package& package)
    : plan_(plan), ns_(std::move(ns)), styles_(package.styles), source_(package) {}

// The new instance goes into the w:numId that readers take, the last with a value.
void list_editor::paragraph(xmlNode* paragraph, const walk_step& step) {
    if (!step.ordinal) return;
    const auto planned = plan_.paragraph_lists.find(*step.ordinal);
    if (planned == plan_.paragraph_lists.end()) return;
    paragraph_properties_in_tree read = read_paragraph_properties(paragraph, ns_);
    const auto item = source_.definitions.item_of(read.properties.num_id, read.properties.level,
                                                  read.properties.style, styles_);
    if (!item) return;
    xmlNode* properties = read.properties_element;
    if (!properties) {
        properties = document::new_element(paragraph, "pPr");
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
        document::insert_child(
            properties, numbering_properties,
            {"pStyle", "keepNext", "keepLines", "pageBreakBefore", "framePr", "widowControl"});
    }
    xmlNode* level_element = read.level_element;
    if (!level_element) level_element = document::child_named(numbering_properties, "ilvl");
    if (!level_element) {
        level_element = document::new_element(numbering_properties, "ilvl");
        document::insert_child(numbering_properties, level_element, {});
        document::set_attribute(level_element, "val", std::to_string(item->level));
    }
    xmlNode* id_element = read.id_element;
    if (!id_element) id_element = document::child_named(numbering_properties, "numId");
    if (!id_element) {
        id_element = document::new_element(numbering_properties, "numId");
        xmlAddNextSibling(level_element, id_element);
    }
    document::set_attribute(id_element, "val", planned->second);
}

// ---------------------------------------------------------------------------------------------
// The part's numbering part

list_numbering::list_numbering(const document::wordml_package& package)
    : source_(package),
      name_(package.numbering_part ? package.numbering_part->name : std::string()) {}

// A copy of the abstract definition `of` as list `id`, whose levels start at `starts`: a
// reader of the part alone shows a level that has no item yet at its start, so the copy's
// starts are the numbers the source stands at. What ties it to a style (its levels' paragraph
// styles, a numbering style link) stays with the original.
xmlNode* list_numbering::abstract_copy(
    xmlNode* of, const std::string& id, const std::string& ns,
    const std::array<int, numbering_definitions::level_count>& starts) const {
    xmlNode* copy = nullptr;
    if (xmlDOMWrapCloneNode(nullptr, source_.tree.get(), of, &copy, source_.tree.get(), of->parent,
                            1, 0) != 0 ||
        !copy) {
        throw error("out of memory");
    }
    document::set_attribute(copy, "abstractNumId", id);
    for (xmlNode* c = copy->children; c;) {
        xmlNode* next = c->next;
        if (is_element(c, ns, "nsid") || is_element(c, ns, "tmpl") ||
            is_element(c, ns, "styleLink") || is_element(c, ns, "numStyleLink")) {
            document::xml_node_ptr dropped(c);
        } else if (is_element(c, ns, "lvl")) {
            const auto level = whole_number(document::attribute(c, ns, "ilvl").value_or(""));
            if (level && *level >= 0 && *level < numbering_definitions::level_count) {
                xmlNode* start = document::child_named(c, "start");
                if (!start) {
                    start = document::new_element(c, "start");
                    document::insert_child(c, start, {});
                }
                document::set_attribute(start, "val",
                                        std::to_string(starts[static_cast<std::size_t>(*level)]));
            }
            if (xmlNode* style = document::child_named(c, "pStyle")) {
                document::xml_node_ptr dropped(style);
            }
        }
        c = next;
    }
    return copy;
}

std::optional<std::pair<std::string, std::string>> list_numbering::with(
    const std::vector<added_list>& lists) const {
    if (lists.empty() || !source_.tree) return std::nullopt;
    xmlDoc* doc = source_.tree.get();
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
            next_abstract_id =
                std::max<long>(next_abstract_id, long{whole_number(id).value_or(0)} + 1);
        }
    }
    std::vector<document::xml_node_ptr> added;
    for (const added_list& list : lists) {
        const auto like = instances.find(list.like);
        const auto* definition = source_.definitions.abstract_of(list.like);
        if (like == instances.end() || !definition) continue;
        const auto abstract_node = abstracts.find(definition->id);
        if (abstract_node == abstracts.end()) continue;
        const std::string abstract_id = std::to_string(next_abstract_id++);
        xmlNode* abstract = abstract_copy(abstract_node->second, abstract_id, ns, list.starts);
        added.emplace_back(abstract);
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
        for (int l = 0; l < numbering_definitions::level_count; ++l) {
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
                if (xmlDOMWrapCloneNode(nullptr, doc, format, &copy, doc, override_element, 1, 0) ==
                        0 &&
                    copy) {
                    xmlAddChild(override_element, copy);
                }
            }
        }
    }
    std::string text = serialise_document(doc);
    // The added definitions are unlinked and freed: the tree is the source's again.
    while (!added.empty()) added.pop_back();
    return std::pair{name_, std::move(text)};
}

}  // namespace quirelane::engine::standalone
