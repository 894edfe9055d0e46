// velmora-models: tools for a community's custom model definitions.
//
//     velmora-models check FOLDER
//
// reads FOLDER/objects, FOLDER/peds and FOLDER/vehicles as the game would and
// prints one line per definition file: its path, then "ok" or the message the
// game's log would show. Exits with 1 when any definition fails, 2 on a wrong
// command line.
#include "Tools/Models/DefinitionsCheck.h"

#include <cstring>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 3 || std::strcmp(argv[1], "check") != 0)
    {
        std::cerr << "usage: velmora-models check FOLDER\n"
                     "  FOLDER holds objects/, peds/ and vehicles/, like VELMORA/models/definitions\n";
        return 2;
    }
    const DefinitionsCheckResult result = CheckDefinitions(argv[2], std::cout);
    std::cout << result.files << (result.files == 1 ? " definition file, " : " definition files, ") << result.failed
              << " failed\n";
    return result.failed == 0 ? 0 : 1;
}
