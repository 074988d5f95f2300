#include "engine/part_namer.h"

#include <unicode/unistr.h>

#include "document/error.h"
#include "engine/output_naming.h"

namespace quirelane::engine {
namespace {

// An element's shown text is looked at for a match up to this much.
constexpr std::size_t matched_text = 64 * 1024;

std::unique_ptr<icu::RegexPattern> compile(const std::string& pattern, UParseError& where,
                                           UErrorCode& status) {
    return std::unique_ptr<icu::RegexPattern>(
        icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(pattern), 0, where, status));
}

template <typename T>
void grow_to(std::vector<std::optional<T>>& by_part, std::size_t parts) {
    if (by_part.size() < parts) by_part.resize(parts);
}

}  // namespace

std::optional<std::string> name_pattern_error(const std::string& pattern) {
    UParseError where{};
    UErrorCode status = U_ZERO_ERROR;
    const auto compiled = compile(pattern, where, status);
    if (U_SUCCESS(status)) return std::nullopt;
    std::string why = std::string("not a regular expression (") + u_errorName(status) + ")";
    if (where.offset >= 0) why += " at character " + std::to_string(where.offset + 1);
    return why;
}

part_namer::part_namer(const part_naming& naming, const body_survey& plan)
    : naming_(naming), plan_(plan) {
    if (!naming_.match.empty()) {
        UParseError where{};
        UErrorCode status = U_ZERO_ERROR;
        pattern_ = compile(naming_.match, where, status);
        if (U_FAILURE(status)) {
            throw error("the pattern parts are named by is " +
                        name_pattern_error(naming_.match).value_or("not a regular expression"));
        }
    }
}

part_namer::~part_namer() = default;

void part_namer::parent_started(std::string_view ns) {
    ns_ = std::string(ns);
    visible_.emplace(ns_);
}

void part_namer::start(int depth, std::string_view local_name, std::string_view ns,
                       const document::sax_attributes& attributes) {
    if (depth == 0) {
        visible_->start(depth, local_name, ns, attributes);
        shown_.clear();
        title_.reset();
        // A paragraph standing in the body may name its part, as at the usual names.
        if (naming_.visible && local_name == "p" && ns == ns_) title_.emplace();
        return;
    }
    add(visible_->start(depth, local_name, ns, attributes));
}

void part_namer::end(int depth, std::string_view local_name, std::string_view ns) {
    if (depth != 0) {
        add(visible_->end(depth, local_name, ns));
        return;
    }
    const std::size_t part = plan_.parts.size() - 1;
    grow_to(titles_, part + 1);
    grow_to(matches_, part + 1);
    if (title_ && !titles_[part] && title_->has_text()) titles_[part] = title_->name();
    if (pattern_ && !matches_[part] && !shown_.empty()) {
        UErrorCode status = U_ZERO_ERROR;
        const icu::UnicodeString text = icu::UnicodeString::fromUTF8(shown_);
        std::unique_ptr<icu::RegexMatcher> matcher(pattern_->matcher(text, status));
        if (U_SUCCESS(status) && matcher->find(status) && U_SUCCESS(status)) {
            std::string found;
            matcher->group(status).toUTF8String(found);
            if (U_SUCCESS(status) && !clean_title(found).empty()) matches_[part] = found;
        }
    }
    title_.reset();
}

void part_namer::text(int depth, std::string_view text) {
    if (depth > 0 && visible_->shows(depth)) add(text);
}

void part_namer::add(std::string_view shown) {
    if (shown.empty()) return;
    if (title_) title_->add(shown);
    if (pattern_ && shown_.size() < matched_text) {
        shown_.append(shown.substr(0, matched_text - shown_.size()));
    }
}

std::optional<std::string> name_count_error(const part_naming& naming, std::size_t parts) {
    if (!naming.names || naming.names->size() == parts) return std::nullopt;
    const std::size_t names = naming.names->size();
    return "the names file has " + std::to_string(names) + (names == 1 ? " name" : " names") +
           " for " + std::to_string(parts) + (parts == 1 ? " part" : " parts");
}

void part_namer::name(body_survey& plan, std::string_view extension) const {
    if (name_count_error(naming_, plan.parts.size())) return;
    for (std::size_t k = 0; k < plan.parts.size(); ++k) {
        const int counter = static_cast<int>(k + 1);
        const std::string* text = nullptr;
        if (naming_.names) {
            text = &(*naming_.names)[k];
        } else if (k < matches_.size() && matches_[k]) {
            text = &*matches_[k];
        } else if (naming_.visible) {
            static const std::string none;
            text = k < titles_.size() && titles_[k] ? &*titles_[k] : &none;
        }
        if (text) {
            plan.parts[k].file_name =
                part_file_name(counter, part_safe_name(*text, counter), extension);
        }
    }
}

}  // namespace quirelane::engine
