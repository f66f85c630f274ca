/*
 * Makes each operand's path absolute and hands it to the visitor, in the order given, as a folder
 * to walk or a single table.
 */
#include "RunOperands.h"

#include <unistd.h>

#include <cstdlib>
#include <memory>

std::string absolutePath(const std::string& argument) {
    if (argument.empty() || argument.front() == '/')
        return argument;
    // Given null, getcwd allocates the buffer itself, to be released with free.
    const std::unique_ptr<char, decltype(&std::free)> folder(getcwd(nullptr, 0), &std::free);
    if (!folder)
        return argument;
    std::string path = folder.get();
    // The root folder already ends in a slash.
    if (path.back() != '/')
        path += '/';
    return path + argument;
}

void visitOperands(const Options& options, FolderVisitor& visitor) {
    for (const std::string& operand : options.operands) {
        const std::string path = absolutePath(operand);
        if (options.recursive && !operand.empty())
            walkFolder(path, options.follow, visitor);
        else
            visitor.table(path, nullptr);
    }
}
