#pragma once

#include <nlohmann/json.hpp>

#include <string>

class CEFBrowser;

namespace host::sim
{
    // Calls one of velmora's exported functions as another module of the
    // game process would, with arguments from a scenario:
    //   - texts as JSON strings (UTF-8), numbers and booleans as they are;
    //   - a browser handle as the name of a browser made through
    //     VLM_CefCreateBrowser (or "UI/Main", the main interface's);
    //   - {"game_file": PATH}, a text: the file URL of a file of the game folder;
    //   - a text getter's buffer as its size in bytes (the buffer is filled
    //     with 0x7F first).
    // Returns the `export_result` record: `name`, `result` (a browser handle
    // as its name, or null), and for text getters `buffer` (the text before
    // the zero, or null when the buffer was left untouched). Throws
    // std::invalid_argument for an unknown name or arguments that do not fit.
    nlohmann::ordered_json CallExport(const std::string& name, const nlohmann::json& arguments);

    // The handle of a browser by name, as CallExport resolves it; null for a
    // name it does not know.
    CEFBrowser* ExportedBrowser(const std::string& name);

    // The file URL of a path relative to the game folder.
    std::string GameFileUrl(const std::string& relative);
}
