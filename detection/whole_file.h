#pragma once

#include <string>

namespace arv::detail {

// Writes bytes to path so that it ends up holding all of them or stays as it was. A regular
// file, or a name not yet taken, is written as a new file beside it, flushed to the disk and
// renamed over it, so that a full disk or a crash never leaves it cut short; a path through a
// symbolic link writes its target. A device or a pipe is written in place, since a rename would
// replace it. False, with the system's reason, when any step fails.
bool writeWholeFile(const std::string& path, const std::string& bytes, std::string& problem);

}  // namespace arv::detail
