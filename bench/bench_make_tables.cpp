// Writes the tables bench-cli.py builds its trees from: a 20-column dBASE III table, a
// 20-column Paradox 7 table and a 255-column dBASE III table, each with a few records.
#include <cstdio>
#include <exception>
#include <string>

#include "DbfBuilder.h"
#include "ParadoxBuilder.h"

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_make_tables FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    try {
        DbfBuilder dbf20;
        ParadoxBuilder paradox20;
        for (int i = 1; i <= 20; ++i) {
            const std::string name = "FIELD" + std::to_string(i);
            dbf20.field(name, i % 2 ? 'C' : 'N', 10, i % 2 ? 0 : 2);
            paradox20.field(i % 2 ? ParadoxBuilder::Alpha : ParadoxBuilder::Number, i % 2 ? 10 : 8,
                            "Field " + std::to_string(i));
        }
        dbf20.addRecord("x").addRecord("y").writeTo(folder + "/t20.dbf");
        paradox20.dataBlocks(1).writeTo(folder + "/t20.db");
        DbfBuilder wide;
        for (int i = 1; i <= 255; ++i) wide.field("F" + std::to_string(i), 'C', 4);
        wide.addRecord("x").writeTo(folder + "/wide255.dbf");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_make_tables: %s\n", error.what());
        return 1;
    }
    return 0;
}
