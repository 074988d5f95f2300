#include "document/wordml/numbering.h"

#include <charconv>

#include "document/xml/xml_names.h"

namespace quirelane::document {
namespace {

// Accepts text only if all of it is a decimal int. The end check turns away a tail, so "12" gives
// 12, while "12a", "" and a value too large for int give nothing and leave the fallback to the
// caller.
std::optional<int> number(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    int value = 0;
    const char* end = text->data() + text->size();
    const auto [at, error] = std::from_chars(text->data(), end, value);
    if (error != std::errc() || at != end) return std::nullopt;
    return value;
}

bool valid_level(int level) { return level >= 0 && level < numbering_definitions::level_count; }

}  // namespace

numbering_definitions numbering_definitions::read(xmlDoc* part, std::string_view ns,
                                                  const std::vector<style>& styles) {
    numbering_definitions d;
    xmlNode* root = xmlDocGetRootElement(part);
    if (!root) return d;
    for (xmlNode* n = root->children; n; n = n->next) d.add(n, ns);
    // Links wait until the whole part is read, because a link can only move instances already in
    // the map.
    d.link_styles(styles);
    return d;
}

void numbering_definitions::add(const xmlNode* n, std::string_view ns_view) {
    const std::string ns(ns_view);
    if (is_element(n, ns, "abstractNum")) {
        abstract a;
        a.id = attribute(n, ns, "abstractNumId").value_or("");
        for (xmlNode* c = n->children; c; c = c->next) {
            if (is_element(c, ns, "numStyleLink")) {
                style_links_[a.id] = attribute(c, ns, "val").value_or("");
            }
            if (!is_element(c, ns, "lvl")) continue;
            const auto index = number(attribute(c, ns, "ilvl"));
            if (!index || !valid_level(*index)) continue;
            level& l = a.levels[static_cast<std::size_t>(*index)];
            for (xmlNode* p = c->children; p; p = p->next) {
                if (is_element(p, ns, "start")) {
                    l.start = number(attribute(p, ns, "val")).value_or(0);
                } else if (is_element(p, ns, "lvlRestart")) {
                    // An unreadable value leaves this empty, which restarts() takes as the default
                    // rule and not as "never".
                    l.restart_after = number(attribute(p, ns, "val"));
                } else if (is_element(p, ns, "pStyle")) {
                    l.style_id = attribute(p, ns, "val").value_or("");
                }
            }
        }
        // A repeated id replaces the earlier definition, whereas emplace below keeps the first
        // instance of a repeated numId.
        abstracts_[a.id] = std::move(a);
    } else if (is_element(n, ns, "num")) {
        const std::string id = attribute(n, ns, "numId").value_or("");
        instance inst;
        for (xmlNode* c = n->children; c; c = c->next) {
            if (is_element(c, ns, "abstractNumId")) {
                inst.abstract_id = attribute(c, ns, "val").value_or("");
            } else if (is_element(c, ns, "lvlOverride")) {
                const auto index = number(attribute(c, ns, "ilvl"));
                if (!index || !valid_level(*index)) continue;
                for (xmlNode* o = c->children; o; o = o->next) {
                    if (!is_element(o, ns, "startOverride")) continue;
                    if (const auto start = number(attribute(o, ns, "val"))) {
                        inst.start_overrides[*index] = *start;
                    }
                }
            }
        }
        // An id that is not an int is still stored as an instance; it just has no say in the
        // largest id.
        if (const auto numeric = number(std::optional<std::string>(id))) {
            largest_num_id_ = std::max<long>(largest_num_id_, *numeric);
        }
        instances_.emplace(id, std::move(inst));
    }
}

void numbering_definitions::link_styles(const std::vector<style>& styles) {
    if (style_links_.empty()) return;
    const style_index by_id(styles);
    // The instances by the abstract definition they count in, as the links move them.
    std::map<std::string, std::vector<instance*>, std::less<>> counting_in;
    for (auto& [id, inst] : instances_) counting_in[inst.abstract_id].push_back(&inst);
    for (const auto& [abstract_id, style_id] : style_links_) {
        const style* s = by_id.find(style_id);
        if (!s || !s->num_id) continue;
        const instance* target = find_instance(*s->num_id);
        if (!target || target->abstract_id == abstract_id) continue;
        const std::string linked = target->abstract_id;
        const auto moved = counting_in.find(abstract_id);
        if (moved == counting_in.end()) continue;
        std::vector<instance*> instances = std::move(moved->second);
        counting_in.erase(moved);
        for (instance* inst : instances) inst->abstract_id = linked;
        auto& into = counting_in[linked];
        into.insert(into.end(), instances.begin(), instances.end());
    }
    style_links_.clear();
}

const numbering_definitions::instance* numbering_definitions::find_instance(
    std::string_view num_id) const {
    const auto it = instances_.find(num_id);
    return it == instances_.end() ? nullptr : &it->second;
}

const numbering_definitions::abstract* numbering_definitions::abstract_of(
    std::string_view num_id) const {
    const instance* inst = find_instance(num_id);
    if (!inst) return nullptr;
    const auto it = abstracts_.find(inst->abstract_id);
    return it == abstracts_.end() ? nullptr : &it->second;
}

std::optional<list_item> numbering_definitions::item_of(const std::optional<std::string>& num_id,
                                                        std::optional<int> level,
                                                        std::string_view style_id,
                                                        const style_index& styles) const {
    std::optional<std::string> num = num_id;
    std::optional<int> style_level;
    const style* own = styles.find(style_id);
    if (own && own->type != "paragraph") own = nullptr;
    if (!own) own = styles.default_paragraph();
    if (!num) {
        const style* numbered = nearest_based_on(
            own, [&styles](std::string_view id) { return styles.find(id); },
            [](const style& s) { return s.num_id.has_value(); });
        if (numbered) {
            num = numbered->num_id;
            style_level = numbered->num_level;
        }
    }
    if (!num || *num == "0") return std::nullopt;
    const abstract* a = abstract_of(*num);
    if (!a) return std::nullopt;
    int item_level = 0;
    if (level) {
        item_level = *level;
    } else if (style_level) {
        item_level = *style_level;
    } else if (own) {
        for (int l = 0; l < level_count; ++l) {
            if (!a->levels[static_cast<std::size_t>(l)].style_id.empty() &&
                a->levels[static_cast<std::size_t>(l)].style_id == own->id) {
                item_level = l;
                break;
            }
        }
    }
    if (!valid_level(item_level)) return std::nullopt;
    return list_item{*num, item_level};
}

// An override applies each time the level starts, not just the first. `level` must be 0 to 8, as
// it indexes the array unchecked.
int numbering_definitions::start_of(std::string_view num_id, int level) const {
    if (const instance* inst = find_instance(num_id)) {
        if (const auto it = inst->start_overrides.find(level); it != inst->start_overrides.end()) {
            return it->second;
        }
    }
    const abstract* a = abstract_of(num_id);
    return a ? a->levels[static_cast<std::size_t>(level)].start : 0;
}

// The item level is 0-based and the threshold 1-based, so a plain "less than" fits. For level 2
// with no restart value, items at levels 0 and 1 restart it; with 1, only level 0 does; with 0,
// none.
bool numbering_definitions::restarts(const abstract& a, int level, int item_level) {
    const auto& after = a.levels[static_cast<std::size_t>(level)].restart_after;
    const int threshold = after ? *after : level;
    return item_level < threshold;
}

// With every start at 1, items at levels 0, 1, 1, 0, 1 give 1, 1, 2, 2, 1, as the second level 0
// item clears level 1. An item whose list has no definition gives 0 and changes no count.
int list_counter::count(const list_item& item) {
    const auto* a = definitions_.abstract_of(item.num_id);
    if (!a) return 0;
    state& s = states_[a->id];
    if (!seen_instances_[item.num_id]) {
        // An instance's start overrides take effect at its first item.
        seen_instances_[item.num_id] = true;
        if (const auto* inst = definitions_.find_instance(item.num_id)) {
            for (const auto& [level, start] : inst->start_overrides) {
                // If another instance has brought this level to 3, an override of 1 makes the next
                // item here show 1; without it the item would show 4.
                s.used[static_cast<std::size_t>(level)] = false;
            }
        }
    }
    const auto at = static_cast<std::size_t>(item.level);
    const int value =
        s.used[at] ? counted_on(s.value[at]) : definitions_.start_of(item.num_id, item.level);
    s.value[at] = value;
    s.used[at] = true;
    for (int l = item.level + 1; l < numbering_definitions::level_count; ++l) {
        if (numbering_definitions::restarts(*a, l, item.level)) {
            s.used[static_cast<std::size_t>(l)] = false;
        }
    }
    return value;
}

int list_counter::shown(const list_item& item, int level) const {
    const auto* a = definitions_.abstract_of(item.num_id);
    if (!a) return 0;
    const auto it = states_.find(a->id);
    const auto at = static_cast<std::size_t>(level);
    // A level cleared by a restart still holds its old value, so `used` decides whether that value
    // counts.
    if (it != states_.end() && it->second.used[at]) return it->second.value[at];
    return definitions_.start_of(item.num_id, level);
}

int list_counter::next(const list_item& item, int level) const {
    const auto* a = definitions_.abstract_of(item.num_id);
    if (!a) return 0;
    const auto it = states_.find(a->id);
    const auto at = static_cast<std::size_t>(level);
    if (it != states_.end() && it->second.used[at]) return counted_on(it->second.value[at]);
    return definitions_.start_of(item.num_id, level);
}

}  // namespace quirelane::document
