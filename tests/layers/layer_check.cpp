/*
 * Checks the folder structure of a source tree against the link lists of its libraries.
 * parseLinkLists turns tab-separated lines into maps, with folderOf reducing each source path to
 * the folder that stands for a library. checkIncludes then resolves the includes of the files on
 * disk and asks librariesOf and closure whether the including folder's library links the owner of
 * the target. checkOrder uses the same maps without touching the disk and compares the layers of
 * linked libraries. Both return their findings as data and leave reporting to the caller.
 */
#include "layer_check.h"

#include <algorithm>
#include <deque>
#include <fstream>
#include <regex>
#include <sstream>

namespace ostrune::layers {

namespace {

// Empty fields between tabs are kept, but a trailing tab adds no empty last part: "source\tx\t"
// gives two parts, which parseLinkLists then ignores. An empty line gives none.
std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(line);
    while (std::getline(in, part, '\t'))
        parts.push_back(part);
    return parts;
}

// The set is sorted, so the same libraries give the same message text on every run, such as "a,
// b".
std::string joined(const std::set<std::string>& names) {
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

bool isSourceFile(const fs::path& path) {
    static const std::set<std::string> extensions = {".h",   ".hh",  ".hpp", ".c",  ".cc", ".cpp",
                                                     ".cxx", ".inc", ".ipp", ".mm", ".m"};
    // The comparison is exact, dot and letter case included, so a file ending in ".CPP" is not
    // read.
    return extensions.contains(path.extension().string());
}

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool isAppFolder(const std::string& folder) {
    // The slash in the prefix keeps a folder such as "apple" from counting as part of app.
    return folder == "app" || startsWith(folder, "app/");
}

}  // namespace

std::set<std::string> LinkLists::librariesOf(const std::string& folder) const {
    // A library that compiles a file of the folder takes precedence. The include directories are
    // the fallback for folders holding nothing but headers.
    if (auto it = folderTargets.find(folder); it != folderTargets.end() && !it->second.empty())
        return it->second;
    // The lookup needs the same normal form that parseLinkLists gives its keys. Only the folder
    // itself matches, not a directory above or below it.
    if (auto it = includeDirTargets.find((root / folder).lexically_normal());
        it != includeDirTargets.end())
        return it->second;
    return {};
}

std::set<std::string> LinkLists::closure(const std::set<std::string>& from) const {
    std::set<std::string> seen = from;
    std::deque<std::string> queue(from.begin(), from.end());
    while (!queue.empty()) {
        const std::string next = queue.front();
        queue.pop_front();
        const auto it = links.find(next);
        // Names without links of their own, such as Qt libraries, stay in the result but lead no
        // further.
        if (it == links.end())
            continue;
        for (const std::string& link : it->second) {
            // Only names seen for the first time are queued, so libraries that link each other in
            // a circle do not loop forever. From lib_core, with lib_core linking lib_models and
            // that linking lib_common, the result holds all three.
            if (seen.insert(link).second)
                queue.push_back(link);
        }
    }
    return seen;
}

LinkLists parseLinkLists(const std::string& text, const fs::path& root) {
    LinkLists lists;
    lists.root = root.lexically_normal();
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const std::vector<std::string> parts = splitTabs(line);
        // Lines with another tag or another number of parts are skipped without a message, so a
        // caller has to check that the lists hold what it expects.
        if (parts.size() == 2 && parts[0] == "target") {
            lists.targets.insert(parts[1]);
        } else if (parts.size() == 3 && parts[0] == "source") {
            // Sources outside app/ and packages/, such as generated files in a build directory,
            // give an empty folder and are dropped.
            const std::string folder = folderOf(lists.root, parts[2]);
            if (!folder.empty())
                lists.folderTargets[folder].insert(parts[1]);
        } else if (parts.size() == 3 && parts[0] == "include") {
            lists.includeDirTargets[fs::path(parts[2]).lexically_normal()].insert(parts[1]);
        } else if (parts.size() == 3 && parts[0] == "link") {
            lists.links[parts[1]].insert(parts[2]);
        }
    }
    return lists;
}

std::string folderOf(const fs::path& root, const fs::path& path) {
    // Works on the text of the paths alone, so neither has to exist. A path outside root starts
    // with ".." and is refused below.
    const fs::path relative = path.lexically_normal().lexically_relative(root.lexically_normal());
    std::vector<std::string> parts;
    for (const fs::path& part : relative)
        parts.push_back(part.string());
    if (parts.empty() || parts[0] == "..")
        return {};
    if (parts[0] == "app") {
        // A file directly in app/ has two parts, "app" and its name.
        if (parts.size() <= 2)
            return "app";
        // A ui/ subfolder holds the widget side of its folder, a library of its own.
        if (parts.size() >= 4 && parts[2] == "ui")
            return "app/" + parts[1] + "/ui";
        return "app/" + parts[1];
    }
    if (parts[0] == "packages" && parts.size() >= 3) {
        const std::string package = "packages/" + parts[1];
        return parts.size() == 3 ? package : package + "/" + parts[2];
    }
    return {};
}

IncludeReport checkIncludes(const LinkLists& lists) {
    // Group 1 is the opening delimiter and group 2 the path. The match starts at the beginning of
    // the line, so an include behind // is ignored, while one inside an inactive #if still counts.
    static const std::regex includeLine(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    IncludeReport report;
    for (const char* top : {"app", "packages"}) {
        const fs::path base = lists.root / top;
        if (!fs::is_directory(base))
            continue;
        std::vector<fs::path> files;
        for (const auto& entry : fs::recursive_directory_iterator(base)) {
            if (entry.is_regular_file() && isSourceFile(entry.path()))
                files.push_back(entry.path().lexically_normal());
        }
        // Directory iteration has no fixed order; sorting keeps the order of the findings the same
        // between runs.
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            ++report.filesRead;
            const std::string folder = folderOf(lists.root, file);
            const std::set<std::string> own = lists.librariesOf(folder);
            const std::set<std::string> usable = lists.closure(own);
            const std::string name = file.lexically_relative(lists.root).string();
            std::ifstream in(file);
            std::string line;
            int number = 0;
            while (std::getline(in, line)) {
                ++number;
                std::smatch match;
                if (!std::regex_search(line, match, includeLine))
                    continue;
                const std::string included = match[2];
                std::vector<fs::path> dirs;
                // As in a compiler, the quoted form looks beside the including file first, and the
                // angle form does not.
                if (match[1] == "\"")
                    dirs.push_back(file.parent_path());
                // The directories of all targets are tried, not just those of the file's own
                // library. An include its library could not find is thereby still traced to its
                // folder and reported. If several directories hold the same name, the first in
                // path order wins.
                for (const auto& [dir, targets] : lists.includeDirTargets)
                    dirs.push_back(dir);
                fs::path resolved;
                for (const fs::path& dir : dirs) {
                    const fs::path candidate = (dir / included).lexically_normal();
                    if (fs::is_regular_file(candidate)) {
                        resolved = candidate;
                        break;
                    }
                }
                const std::string target = resolved.empty() ? "" : folderOf(lists.root, resolved);
                if (target.empty())
                    continue;  // a system or generated header
                ++report.includesResolved;
                if (target == folder)
                    continue;
                const std::string what = "includes \"" + included + "\" from " + target;
                // Comes before the questions of ownership, so it also holds for files of no
                // library, and each include gives at most one finding.
                if (!isAppFolder(folder) && isAppFolder(target)) {
                    report.findings.push_back(
                        {name, number, what + ", but nothing outside app/ may include app/"});
                    continue;
                }
                const std::set<std::string> owners = lists.librariesOf(target);
                if (owners.empty()) {
                    report.findings.push_back(
                        {name, number, what + ", which belongs to no library"});
                    continue;
                }
                if (own.empty())
                    continue;  // a file of no library: only the rule above applies
                // One linked owner is enough when a folder belongs to several libraries.
                const bool allowed = std::any_of(owners.begin(), owners.end(),
                                                 [&](const auto& o) { return usable.contains(o); });
                if (!allowed) {
                    report.findings.push_back({name, number,
                                               what + " (" + joined(owners) + "), which " +
                                                   joined(own) + " does not link"});
                }
            }
        }
    }
    return report;
}

std::vector<std::string> checkOrder(const LinkLists& lists,
                                    const std::vector<std::vector<std::string>>& layers,
                                    const std::map<std::string, std::string>& placedWith) {
    std::map<std::string, int> layerOfFolder;
    for (std::size_t i = 0; i < layers.size(); ++i) {
        for (const std::string& name : layers[i])
            layerOfFolder["app/" + name] = static_cast<int>(i);
    }
    // One above the last listed layer: with three layers numbered 0 to 2, the folder "app" gets 3
    // and may link all of them.
    layerOfFolder["app"] = static_cast<int>(layers.size());

    std::vector<std::string> problems;
    std::map<std::string, std::pair<std::string, int>> placed;  // target -> folder, layer
    for (const auto& [folder, targets] : lists.folderTargets) {
        if (!isAppFolder(folder))
            continue;
        for (const std::string& target : targets) {
            const auto layer = layerOfFolder.find(folder);
            // A library without a layer is reported and not placed, so its links are not compared
            // below.
            if (layer == layerOfFolder.end()) {
                problems.push_back(folder + " (" + target + ") has no place in the layer order");
                continue;
            }
            if (auto it = placed.find(target); it != placed.end()) {
                problems.push_back(target + " spans " + it->second.first + " and " + folder +
                                   "; each folder is one library");
                continue;
            }
            const auto with = placedWith.find(target);
            // If the library has no entry in placedWith, or the folder named there has no layer,
            // the layer of its own folder applies.
            const auto moved = with == placedWith.end() ? layerOfFolder.end()
                                                        : layerOfFolder.find("app/" + with->second);
            placed[target] = {folder, moved == layerOfFolder.end() ? layer->second : moved->second};
        }
    }
    for (const auto& [target, where] : placed) {
        for (const std::string& used : lists.closure({target})) {
            const auto it = placed.find(used);
            // Skips names that were not placed, such as Qt or the libraries of packages/, and
            // links to the same or a lower layer. The closure contains the target itself, which
            // passes here as its own layer.
            if (it == placed.end() || it->second.second <= where.second)
                continue;
            problems.push_back(target + " (" + where.first + ") links " + used + " (" +
                               it->second.first + "), which lies above it");
        }
    }
    return problems;
}

}  // namespace ostrune::layers
