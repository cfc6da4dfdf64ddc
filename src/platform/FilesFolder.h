#pragma once
// Which folder the program's files land in: data files, the manual export and screen
// pictures are all written in the current directory, so choosing the folder is
// changing into it before the program starts.
#include <string>

namespace files {

// The folder for a start from the desktop menu: ORVANE in the user's home folder
// ($HOME, else the home folder of the user's account), on Windows ORVANE in the user's
// Documents folder (from the Start menu); empty when there is none.
std::string desktopFolder();

// Creates the folder when it is missing (its parent must exist) and makes it the
// current directory. False, with the system's reason, when that cannot be done; the
// current directory is then unchanged.
bool enterFolder(const std::string& path, std::string& reason);

}  // namespace files
