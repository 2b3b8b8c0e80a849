// Writes Mirvane's desktop files for the install rules, with the code the self-install uses:
//   mirvane_desktop_files <share folder> <installed executable>

#include "App/DesktopFiles.h"

#include <cstdio>

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <share folder> <installed executable>\n", argv[0]);
        return 2;
    }
    if (!DesktopFiles::write(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]))) {
        std::fprintf(stderr, "%s: cannot write below %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
