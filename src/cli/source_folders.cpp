#include "cli/source_folders.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#include <unicode/utypes.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string_view>

#include "document/utf8_path.h"

namespace quirelane::cli {
namespace {

#ifdef _WIN32
constexpr bool names_as_windows = true;
#else
constexpr bool names_as_windows = false;
#endif

std::string safe_stem(const std::string& source) {
    std::string stem = document::utf8_of(document::path_from_utf8(source).stem());
    if (stem.find_first_not_of(". ") == std::string::npos) return "document";
    if (stem.front() == '.' || stem.front() == '-') stem.front() = '_';
    if (names_as_windows) stem = windows_folder_name(stem);
    return stem;
}

std::optional<document::file_identity> folder_identity(const std::filesystem::path& folder) {
    std::error_code failed;
    if (!std::filesystem::is_directory(folder, failed)) return std::nullopt;
    return document::identity_of(folder);
}

}  // namespace

std::string windows_folder_name(std::string name) {
    // Windows drops trailing dots and spaces: "x." would be made as "x".
    std::size_t kept = name.size();
    while (kept > 0 && (name[kept - 1] == '.' || name[kept - 1] == ' ')) --kept;
    for (std::size_t i = kept; i < name.size(); ++i) name[i] = '_';
    // A device name, alone or before an extension ("con", "aux.tar", "COM1 "), names the device.
    static constexpr std::string_view devices[] = {"con", "prn", "aux", "nul"};
    static constexpr std::string_view numbered[] = {"com", "lpt"};
    const std::size_t base_end = std::min(name.find('.'), name.size());
    std::string base = name.substr(0, base_end);
    while (!base.empty() && base.back() == ' ') base.pop_back();
    for (char& c : base) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    bool device = std::ranges::find(devices, base) != std::end(devices);
    for (std::string_view prefix : numbered) {
        if (base.size() != 4 || base.compare(0, 3, prefix) != 0) continue;
        device = device || (base[3] >= '0' && base[3] <= '9');
    }
    // The superscript digits ¹ ² ³ count as digits in these names too.
    for (std::string_view prefix : numbered) {
        for (std::string_view digit : {"\u00b9", "\u00b2", "\u00b3"}) {
            device = device || base == std::string(prefix) + std::string(digit);
        }
    }
    if (device) name.insert(base_end, "_");
    return name;
}

std::string folder_name_key(const std::string& name) {
    // Windows and SMB drop trailing dots and spaces from a name.
    std::string_view kept = name;
    while (!kept.empty() && (kept.back() == '.' || kept.back() == ' ')) kept.remove_suffix(1);
    // Bytes that are not UTF-8 come out as U+FFFD: such names may share a key, never a folder.
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(
        icu::StringPiece(kept.data(), static_cast<std::int32_t>(kept.size())));
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_SUCCESS(status)) text = nfc->normalize(text, status);
    text.foldCase(U_FOLD_CASE_DEFAULT);
    // Folding may leave a text that is not in normal form C ("ǰ" folds to j + U+030C).
    if (U_SUCCESS(status)) text = nfc->normalize(text, status);
    std::string key;
    text.toUTF8String(key);
    return key;
}

std::vector<std::string> source_folder_names(const std::vector<std::string>& sources) {
    std::vector<std::string> names;
    std::set<std::string> taken;
    for (const std::string& source : sources) {
        const std::string stem = safe_stem(source);
        std::string name = stem;
        for (int n = 2; !taken.insert(folder_name_key(name)).second; ++n) {
            name = stem + "-" + std::to_string(n);
        }
        names.push_back(std::move(name));
    }
    return names;
}

std::optional<std::string> folders_taken::refusal(const std::filesystem::path& folder) const {
    const auto identity = folder_identity(folder);
    if (!identity) return std::nullopt;
    for (const taken_folder& t : taken_) {
        if (t.identity == *identity) {
            return "cannot write into '" + document::utf8_of(folder) + "': it is the folder '" +
                   document::utf8_of(t.folder) + "' that holds the parts of " + t.source +
                   ", and no part is written over another part of the same command";
        }
    }
    return std::nullopt;
}

void folders_taken::take(const std::filesystem::path& folder, const std::string& source) {
    if (const auto identity = folder_identity(folder))
        taken_.push_back({*identity, folder, source});
}

}  // namespace quirelane::cli
