#pragma once
// The program's temporary folder: a private directory made on first use and
// removed when the program ends, never a fixed name in the system folder.

#include <string>

// Without a trailing separator; empty when the directory cannot be made.
std::string temporaryFolder();
