// Writes the sample tables the program starts in and the fuzz targets' seed inputs.
// usage: tabulix-make-samples SAMPLE_FOLDER SEED_FOLDER
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DbfBuilder.h"
#include "ParadoxBuilder.h"
#include "paradox/ParadoxPassword.h"

namespace fs = std::filesystem;
using P = ParadoxBuilder;
using D = DbfBuilder;

namespace {

// The password of the encrypted sample; the README gives it.
constexpr const char* SamplePassword = "tabulix";

// Builds a fixed set of dBASE and Paradox files in memory and writes them out twice, as sample
// tables and as fuzz seeds. dbfSamples and paradoxSamples pair a file name with the bytes a
// builder returned. main stores both lists in the sample folder, then hands each to writeSeeds
// with its target name and format byte. Both lists share the sample folder and the
// fuzz_open_report folder, so a file name must be unique across the two, or the later file
// replaces the earlier.
struct Sample {
    std::string name;
    std::vector<std::uint8_t> bytes;
};

std::vector<Sample> dbfSamples() {
    std::vector<Sample> samples;
    // The record fills only the start of the row: the first 6 bytes are CUSTNO, right-aligned, and
    // COMPANY starts at the seventh. The builder pads the rest with blanks up to the record
    // length, 1 + 6 + 30 + 12 + 8 + 1 + 10 = 68.
    samples.push_back({"CUSTOMER.DBF", D().version(D::DBase3Memo)
                                           .languageDriver(0x57)
                                           .field("CUSTNO", 'N', 6)
                                           .field("COMPANY", 'C', 30)
                                           .field("BALANCE", 'N', 12, 2)
                                           .field("SINCE", 'D', 8)
                                           .field("ACTIVE", 'L', 1)
                                           .field("NOTES", 'M', 10)
                                           .addRecord("     1Tabulix Tools")
                                           .build()});
    samples.push_back({"foxpro2.dbf", D().version(D::FoxPro2Memo)
                                          .languageDriver(0x03)
                                          .field("ITEM", 'C', 20)
                                          .field("PRICE", 'F', 10, 2)
                                          .field("PHOTO", 'P', 10)
                                          .field("OLE", 'G', 10)
                                          .field("REMARKS", 'M', 10)
                                          .build()});
    // A companion for foxpro2.dbf under the same base name: 512 zero bytes, with no memo text
    // behind the P, G and M fields.
    samples.push_back({"foxpro2.fpt", std::vector<std::uint8_t>(512, 0)});
    // This version byte also brings the backlink without asking for it. _NullFlags is a system
    // column of one byte, which is enough here: NAME needs a null bit and a length bit, RAW a
    // length bit.
    samples.push_back({"visualfox.dbf", D().version(D::VisualFoxProVarchar)
                                            .languageDriver(0x03)
                                            .field("ID", 'I', 4, 0, D::AutoIncrement)
                                            .field("NAME", 'V', 40, 0, D::Nullable)
                                            .field("PRICE", 'Y', 8, 4)
                                            .field("WEIGHT", 'B', 8, 3)
                                            .field("CHANGED", 'T', 8)
                                            .field("RAW", 'Q', 16)
                                            .field("PICTURE", 'W', 4)
                                            .field("MEMO", 'M', 4)
                                            .field("_NullFlags", '0', 1, 0, D::SystemColumn)
                                            .build()});
    // The level 7 layout is the one that stores a driver name, so this table names its language
    // there and sets no languageDriver id.
    samples.push_back({"dbase7.dbf", D().version(D::Level7Memo)
                                         .driverName("DBWINUS0")
                                         .field("Order ID", '+', 4)
                                         .field("Quantity", 'I', 4)
                                         .field("Unit price", 'O', 8)
                                         .field("Ordered at", '@', 8)
                                         .field("Contract", 'B', 10)
                                         .field("Logo", 'G', 10)
                                         .build()});
    // No language driver is set because the dBASE II header has no place for one.
    samples.push_back({"dbase2.dbf", D().version(D::DBase2)
                                         .field("EMP:NMBR", 'N', 5)
                                         .field("NAME", 'C', 25)
                                         .field("ACTIVE", 'L', 1)
                                         .build()});
    // Column names and types a reader must cope with: an exact duplicate, a duplicate differing
    // only in case, a field of no width and an unknown type letter. The record length is 1 + 4 + 4
    // + 4 + 0 + 3 = 16.
    samples.push_back({"odd duplicates.dbf", D().field("CODE", 'C', 4)
                                                 .field("CODE", 'C', 4)
                                                 .field("Code", 'C', 4)
                                                 .field("EMPTY", 'C', 0)
                                                 .field("WHAT", '7', 3)
                                                 .build()});
    // Names are given as hex escapes so the stored bytes don't depend on the encoding of this
    // source. A digit or a letter from a to f typed right after an escape would be read as part of
    // it.
    samples.push_back({"cyrillic.dbf", D().languageDriver(0xC9)  // Windows-1251
                                           .field("\xC8\xEC\xFF", 'C', 20)
                                           .field("\xD6\xE5\xED\xE0", 'N', 10, 2)
                                           .build()});
    D wide;
    // Odd columns are text and even ones numeric with 2 decimals, so COL1 is C and COL2 is N. The
    // record length comes to 1 + 255 * 10 = 2551.
    for (int i = 1; i <= 255; ++i)
        wide.field("COL" + std::to_string(i), i % 2 ? 'C' : 'N', 10, i % 2 ? 0 : 2);
    samples.push_back({"wide255.dbf", wide.build()});
    // Only the stored length changes, so the header claims 4000 bytes while the file with its
    // single descriptor is far shorter.
    samples.push_back({"damaged.dbf", D().field("A", 'C', 5).headerLength(4000).build()});
    return samples;
}

std::vector<Sample> paradoxSamples() {
    std::vector<Sample> samples;
    samples.push_back(
        {"ORDERS.DB", P().field(P::Alpha, 30, "Company").field(P::Number, 8, "Amount").build()});
    // One field of each type code ParadoxBuilder declares. The 2 given for Bcd is just its
    // descriptor byte; the builder counts 17 bytes for it, which makes the record 216 bytes.
    samples.push_back({"allkinds.db", P().version(P::Version7)
                                          .field(P::Alpha, 40, "Name")
                                          .field(P::Date, 4, "Born")
                                          .field(P::Short, 2, "Shoe size")
                                          .field(P::Long, 4, "Points")
                                          .field(P::Money, 8, "Salary")
                                          .field(P::Number, 8, "Height")
                                          .field(P::Logical, 1, "Member")
                                          .field(P::Memo, 50, "Notes")
                                          .field(P::Binary, 10, "Raw")
                                          .field(P::FormattedMemo, 20, "Letter")
                                          .field(P::Ole, 10, "Document")
                                          .field(P::Graphic, 10, "Photo")
                                          .field(P::Time, 4, "Starts")
                                          .field(P::Timestamp, 8, "Changed")
                                          .field(P::AutoIncrement, 4, "Id")
                                          .field(P::Bcd, 2, "Exact")
                                          .field(P::Bytes, 16, "Checksum")
                                          .build()});
    // A version below 5 gets no header extension, so this file has no stored code page, field
    // numbers or sort-order name.
    samples.push_back({"legacy30.db", P().version(P::Version30)
                                          .field(P::Alpha, 20, "CITY")
                                          .field(P::Short, 2, "ZONE")
                                          .field(P::Money, 8, "FARE")
                                          .build()});
    // The names are code page 866 bytes, and the id reaches the header only because this version
    // has the extension.
    samples.push_back({"russian866.db", P().version(P::Version5)
                                            .codePage(866)
                                            .field(P::Alpha, 20, "\x88\xAC\xEF")
                                            .field(P::Number, 8, "\x96\xA5\xAD\xA0")
                                            .build()});
    // The non-zero checksum alone marks the table as encrypted. It has no data blocks, so there is
    // nothing to encrypt.
    samples.push_back(
        {"encrypted.db", P().version(P::Version5)
                             .passwordChecksum(paradoxPasswordChecksum(SamplePassword))
                             .field(P::Alpha, 10, "Secret")
                             .field(P::Date, 4, "Since")
                             .build()});
    // An index file carries no names, so "Key" never reaches the bytes; only the field's type and
    // length do.
    samples.push_back(
        {"index.db", P().fileType(P::PrimaryIndex).field(P::Alpha, 10, "Key").build()});
    return samples;
}

// Replaces an existing file. A failed open leaves the stream in a failed state and turns the write
// into a no-op, so the one check after it covers both.
void write(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    if (!file)
        throw std::runtime_error("cannot write " + path.string());
}

// Seeds for the open-and-report target start with a byte that picks the format.
void writeSeeds(const fs::path& seeds, const std::vector<Sample>& samples,
                const std::string& target, std::uint8_t formatByte) {
    // An output stream doesn't create folders, so both must exist before the loop. Folders already
    // there are no error, which matters because the second call meets fuzz_open_report again.
    fs::create_directories(seeds / target);
    fs::create_directories(seeds / "fuzz_open_report");
    for (const Sample& sample : samples) {
        write(seeds / target / sample.name, sample.bytes);
        // The braces make a vector holding this one byte; with parentheses the value would be
        // taken as a count of zeros.
        std::vector<std::uint8_t> prefixed{formatByte};
        prefixed.insert(prefixed.end(), sample.bytes.begin(), sample.bytes.end());
        write(seeds / "fuzz_open_report" / sample.name, prefixed);
    }
}

}  // namespace

// Returns 2 for a wrong argument count, 1 when building or writing fails and 0 on success.
int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: tabulix-make-samples SAMPLE_FOLDER SEED_FOLDER\n");
        return 2;
    }
    try {
        const fs::path folder(argv[1]);
        fs::create_directories(folder);
        const auto dbf = dbfSamples();
        const auto paradox = paradoxSamples();
        // Looping over pointers avoids copying both lists into the initializer list.
        for (const auto* samples : {&dbf, &paradox}) {
            for (const Sample& sample : *samples) write(folder / sample.name, sample.bytes);
        }
        // The format bytes are 0 for dBASE and 1 for Paradox, and must match what the fuzz target
        // expects. The .fpt sample goes along as a dBASE seed too.
        writeSeeds(argv[2], dbf, "fuzz_dbf", 0);
        writeSeeds(argv[2], paradox, "fuzz_paradox", 1);
    } catch (const std::exception& error) {
        // Files written before the failure stay on disk.
        std::fprintf(stderr, "tabulix-make-samples: %s\n", error.what());
        return 1;
    }
    return 0;
}
