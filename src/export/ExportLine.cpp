/*
 * Assembles the line by hand: appendPathMembers writes the path part, problemsJson the lost values
 * as an array.
 */
#include "ExportLine.h"

#include "CheckJson.h"
#include "JsonString.h"

std::string exportLine(const std::string& path, const TableExportResult& result) {
    std::string line = "{";
    appendPathMembers(line, "path", path);
    line += ",\"export\":{\"rows\":" + std::to_string(result.rows) +
            ",\"deleted\":" + std::to_string(result.deleted) +
            ",\"lost\":" + problemsJson(result.lost) + ",\"ordinaryIndexes\":[";
    for (std::size_t i = 0; i < result.ordinaryIndexes.size(); ++i) {
        line += i ? "," : "";
        appendJsonString(line, result.ordinaryIndexes[i]);
    }
    // Closes the index array, then the export object, then the line's own object.
    line += "]}}\n";
    return line;
}
