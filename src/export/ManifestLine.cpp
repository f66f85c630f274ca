/*
 * Builds one manifest entry as a single line of JSON, member by member in a fixed order. Absent
 * parts are written as null, so the same members appear whatever the entry holds.
 */
#include "ManifestLine.h"

#include "CheckJson.h"
#include "JsonString.h"

namespace {

void appendFile(std::string& out, const ManifestFile& file) {
    out += '{';
    appendPathMembers(out, "path", file.path);
    out += ",\"size\":" + std::to_string(file.size) + ",\"modified\":";
    appendJsonString(out, file.modified);
    out += ",\"sha256\":";
    appendJsonString(out, file.sha256);
    out += '}';
}

}  // namespace

std::string manifestLine(const ManifestEntry& entry) {
    std::string out = "{";
    appendPathMembers(out, "path", entry.path);
    out += ",\"table\":";
    if (entry.table) {
        appendFile(out, *entry.table);
    } else {
        out += "null";
    }
    out += ",\"memos\":[";
    for (std::size_t index = 0; index < entry.memos.size(); ++index) {
        if (index > 0) {
            out += ',';
        }
        appendFile(out, entry.memos[index]);
    }
    out += "],";
    if (entry.output) {
        appendPathMembers(out, "output", *entry.output);
    } else {
        // appendPathMembers would write two members, so both are written here as null.
        out += "\"output\":null,\"outputBytes\":null";
    }
    // The result of problemsJson goes in as it stands, so it must be a complete JSON value without
    // line breaks.
    out += ",\"rows\":" + std::to_string(entry.rows) +
           ",\"deleted\":" + std::to_string(entry.deleted) +
           ",\"lost\":" + problemsJson(entry.lost) + ",\"error\":";
    if (entry.error) {
        appendJsonString(out, *entry.error);
    } else {
        out += "null";
    }
    out += "}\n";
    return out;
}
