#include "FieldNames.h"

#include <string>
#include <unordered_set>

#include "AsciiCase.h"

void renameDuplicateFields(std::vector<TFieldDef>& fields) {
    std::unordered_set<std::string> delivered;
    for (TFieldDef& field : fields) {
        if (delivered.contains(lowerAscii(field.Name))) {
            for (unsigned suffix = 1;; ++suffix) {
                std::string candidate = field.Name + "_" + std::to_string(suffix);
                if (!delivered.contains(lowerAscii(candidate))) {
                    field.Name = std::move(candidate);
                    break;
                }
            }
        }
        delivered.insert(lowerAscii(field.Name));
    }
}
