#pragma once

// The layering check: which folder each file belongs to, which library owns each folder, what
// each library links (as CMake has it), and every include that reaches a folder its library may
// not use.

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace ostrune::layers {

namespace fs = std::filesystem;

struct LinkLists {
    fs::path root;
    std::set<std::string> targets;
    // Direct links, by target; names that are no target here (Qt, system libraries) included.
    std::map<std::string, std::set<std::string>> links;
    // Targets with a source in a folder, by folder ("app/common", "packages/vessix/src").
    std::map<std::string, std::set<std::string>> folderTargets;
    // Targets that name a directory among their include directories, by directory.
    std::map<fs::path, std::set<std::string>> includeDirTargets;

    // The libraries that own folder: those with a source in it, else those that add it to their
    // include directories. Empty when the folder belongs to no library.
    std::set<std::string> librariesOf(const std::string& folder) const;
    // from and everything it links, directly or not.
    std::set<std::string> closure(const std::set<std::string>& from) const;
};

// Reads the lines written by tests/layers/CMakeLists.txt: "target\t<name>",
// "source\t<name>\t<path>", "include\t<name>\t<dir>", "link\t<name>\t<library>".
LinkLists parseLinkLists(const std::string& text, const fs::path& root);

// The folder of path below root: "app/<first>" ("app/<first>/ui" for its ui/ subfolder),
// "packages/<package>/<first>", or "app" and "packages/<package>" for files directly in them;
// "" outside both.
std::string folderOf(const fs::path& root, const fs::path& path);

struct Finding {
    std::string file;  // relative to the root
    int line = 0;
    std::string text;
    std::string where() const { return file + ":" + std::to_string(line); }
};

struct IncludeReport {
    int filesRead = 0;
    int includesResolved = 0;  // includes that reached a file of the tree
    std::vector<Finding> findings;
};

// Reads every C and C++ file under root/app and root/packages and reports each include that
// reaches a file of another folder whose library the file's library does not link (directly or
// not). Nothing under packages/ may include a file of app/.
IncludeReport checkIncludes(const LinkLists& lists);

// The layers of app/, bottom up, by folder name; folders in one layer may use each other as
// their links say. A folder library never links one of a higher layer; every folder library has
// a layer. App, made of every folder library, is above all of them. placedWith puts a library
// into the layer of another folder than its own (a library the layers below its folder use).
std::vector<std::string> checkOrder(const LinkLists& lists,
                                    const std::vector<std::vector<std::string>>& layers,
                                    const std::map<std::string, std::string>& placedWith = {});

}  // namespace ostrune::layers
