#include "FieldNames.h"

#include <string>
#include <unordered_set>

namespace {
std::string foldCase(std::string name) {
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return name;
}
}  // namespace

void renameDuplicateFields(std::vector<TFieldDef>& fields) {
    std::unordered_set<std::string> delivered;
    for (TFieldDef& field : fields) {
        if (delivered.contains(foldCase(field.Name))) {
            for (unsigned suffix = 1;; ++suffix) {
                std::string candidate = field.Name + "_" + std::to_string(suffix);
                if (!delivered.contains(foldCase(candidate))) {
                    field.Name = std::move(candidate);
                    break;
                }
            }
        }
        delivered.insert(foldCase(field.Name));
    }
}
