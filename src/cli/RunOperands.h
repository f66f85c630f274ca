// The tables and folders a run was given, handed to a visitor as the walk hands them over.
#pragma once

#include <string>

#include "FolderWalk.h"
#include "Options.h"

// A relative name is joined to the working folder, as given (no "." or ".." resolved). An empty
// name stays empty, and so names no table; without a working folder the name stays as given.
// (std::filesystem would do the same, but brings the whole of iostreams and locales into the
// program, and their start-up cost into every run.)
std::string absolutePath(const std::string& argument);

// Each operand as a table, or with recursive as a folder to walk.
void visitOperands(const Options& options, FolderVisitor& visitor);
