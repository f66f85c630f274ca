#include "ManifestLine.h"

#include "CheckJson.h"
#include "JsonString.h"
#include "ReadableText.h"

namespace {

// A path as --json gives it: readable text, and its bytes in base64 when it is not UTF-8.
void appendPath(std::string& out, std::string_view key, const std::string& path) {
    out += '"';
    out += key;
    out += "\":";
    appendJsonString(out, path);
    out += ",\"";
    out += key;
    out += "Bytes\":";
    if (isValidUtf8(path)) {
        out += "null";
    } else {
        appendJsonString(out, base64(path));
    }
}

void appendFile(std::string& out, const ManifestFile& file) {
    out += '{';
    appendPath(out, "path", file.path);
    out += ",\"size\":" + std::to_string(file.size) + ",\"modified\":";
    appendJsonString(out, file.modified);
    out += ",\"sha256\":";
    appendJsonString(out, file.sha256);
    out += '}';
}

}  // namespace

std::string manifestLine(const ManifestEntry& entry) {
    std::string out = "{";
    appendPath(out, "path", entry.path);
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
        appendPath(out, "output", *entry.output);
    } else {
        out += "\"output\":null,\"outputBytes\":null";
    }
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
