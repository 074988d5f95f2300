/*
 * Builds the sentence by appending; the total goes in whenever `planned` holds a value, even zero.
 */
#include "engine/saved_parts_text.h"

namespace quirelane::engine {

std::string saved_parts_text(int saved, std::optional<int> planned, const std::string& folder) {
    std::string text = std::to_string(saved);
    if (planned) text += " of " + std::to_string(*planned);
    return text + " parts were saved in " + folder;
}

}  // namespace quirelane::engine
