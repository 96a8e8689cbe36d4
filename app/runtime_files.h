#pragma once

#include <string>

// Where the viewer finds a runtime file (model, shaders, default texture): in the working
// directory first, then in the data folder that the build or the install puts beside the
// executable (../data in the build tree, ../share/arviewer once installed). A file found
// nowhere keeps its bare name, so that the message about it names it as given.
std::string findRuntimeFile(const std::string& name);

// The same with the executable's own path given, for tests.
std::string findRuntimeFile(const std::string& name, const std::string& executable);
