#pragma once

#include <QString>

namespace PrivateFolders {

// Creates `path` and each missing folder above it with mode 0700 exactly, whatever the umask (the mode the
// XDG base-directory rules give the folders they name), so that no other user can put, rename or replace
// what goes in them. Folders that exist are left as they are. True when `path` is a folder afterwards;
// otherwise errno says why.
bool make(const QString &path);

} // namespace PrivateFolders
