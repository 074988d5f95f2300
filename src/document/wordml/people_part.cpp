/*
 * Reads the authors of the people part and picks which of its children stay. Index c means the
 * same root child in `author`, in the split text and in the flags, so reading must record each
 * child, even white space.
 */
#include "document/wordml/people_part.h"

#include "document/xml/xml_names.h"

namespace quirelane::document {

std::optional<people_part> read_people_part(xmlDoc* doc, const std::string& name,
                                            zip_uint64_t entry) {
    xmlNode* root = xmlDocGetRootElement(doc);
    if (!is_element(root, w15_namespace, "people")) return std::nullopt;
    const std::string ns(w15_namespace);
    people_part p;
    p.entry = entry;
    for (xmlNode* c = root->children; c; c = c->next) {
        p.author.push_back(is_element(c, w15_namespace, "person") ? attribute(c, ns, "author")
                                                                  : std::nullopt);
    }
    p.text = split_at_root_children(doc, name);
    return p;
}

std::vector<bool> kept_persons(const people_part& people, const std::set<std::string>& authors) {
    std::vector<bool> kept(people.author.size(), true);
    for (std::size_t c = 0; c < people.author.size(); ++c) {
        // A person without an author attribute has an empty value here and stays.
        if (people.author[c] && !authors.contains(*people.author[c])) kept[c] = false;
    }
    return kept;
}

}  // namespace quirelane::document
