#include "document/package/named_file.h"

#include "document/utf8_path.h"

namespace quirelane::document {

named_file named_file::look_at(const std::filesystem::path& path) {
    named_file named;
    named.path_ = path;
    named.file_ = identity_of(path);
    named.folder_ = identity_of(path.has_parent_path() ? path.parent_path() : ".");
    return named;
}

named_file named_file::look_at(const std::filesystem::path& path, const file_identity& file) {
    named_file named = look_at(path);
    named.file_ = file;
    return named;
}

bool named_file::is(const std::optional<file_identity>& folder, std::string_view name,
                    const std::optional<file_identity>& file) const {
    const bool same_path =
        folder && folder_ && *folder == *folder_ && utf8_of(path_.filename()) == name;
    const bool same_file = file && file_ && *file == *file_;
    return same_path || same_file;
}

}  // namespace quirelane::document
