// Stand-in for the proxy core, for tests and benchmarks. It connects to the socket path given as
// its one argument, speaks the channel's framing and answers every method in the shapes the
// application reads. Groups and selections come from the config.yaml of the home directory
// that initClash names.
//
// Environment:
//   QUELLIX_FAKE_SCRIPT   path of a JSON script (optional), see script.md beside this file
//   QUELLIX_FAKE_JOURNAL  path of a file that gets every request received, one JSON line each
//   QUELLIX_FAKE_FILES    where neither of the two is set: a file holding the script's path
//                         (empty for none) on its first line and the journal's on its second
//
// Answers of getProxies: "all" lists DIRECT, REJECT, the proxies, the groups, then GLOBAL, in
// config order; GLOBAL is a selector over DIRECT, REJECT, the groups and the proxies.

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "framing.h"

namespace {

using json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;
namespace wire = ostrune::vessix;

// A proxy group, both as the configuration gives it and as it stands while the core runs. The
// entries of "all" are names, not pointers, so they stay good when applyConfig replaces the lists;
// loadConfig makes sure each of them exists.
struct Group {
    std::string name;
    std::string type;  // the core's names: Selector, URLTest, Fallback, LoadBalance, Relay
    std::vector<std::string> all;
    // Not read from the configuration: applyConfig and changeProxy fill it. Empty means the group
    // has no current choice, and groupJson then leaves the key out.
    std::string now;
    // Unset when the configuration has no such key, which is not the same as false: groupJson
    // sends "hidden" when a value was given.
    std::optional<bool> hidden;
    std::string testUrl;
    std::string icon;
};

struct Provider {
    std::string name;
    std::string type;     // Proxy or Rule
    std::string vehicle;  // HTTP, File or Inline
    std::string path;
};

// What loadConfig gathers from one file. setupConfig hands it to applyConfig; validateConfig and
// getConfig throw it away, so checking a file does not change the running state.
struct Config {
    std::vector<std::pair<std::string, std::string>> proxies;  // name, core type
    std::vector<Group> groups;
    std::vector<Provider> providers;
};

// Turns a type name from the configuration into the core's spelling. A name outside the table is
// no error: it gets a capital first letter, so "foo" becomes "Foo", and an empty type stays empty.
std::string coreProxyType(const std::string& type) {
    static const std::map<std::string, std::string> names = {
        {"ss", "Shadowsocks"},    {"ssr", "ShadowsocksR"},    {"vmess", "Vmess"},
        {"vless", "Vless"},       {"trojan", "Trojan"},       {"socks5", "Socks5"},
        {"http", "Http"},         {"snell", "Snell"},         {"tuic", "Tuic"},
        {"hysteria", "Hysteria"}, {"hysteria2", "Hysteria2"}, {"wireguard", "WireGuard"},
        {"direct", "Direct"},     {"reject", "Reject"}};
    const auto it = names.find(type);
    if (it != names.end())
        return it->second;
    std::string out = type;
    if (!out.empty())
        out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
    return out;
}

// Unlike coreProxyType, an unlisted name gives nullopt here, and loadConfig turns that into an
// "unsupported group type" error.
std::optional<std::string> coreGroupType(const std::string& type) {
    static const std::map<std::string, std::string> names = {{"select", "Selector"},
                                                             {"url-test", "URLTest"},
                                                             {"fallback", "Fallback"},
                                                             {"load-balance", "LoadBalance"},
                                                             {"relay", "Relay"}};
    const auto it = names.find(type);
    if (it == names.end())
        return std::nullopt;
    return it->second;
}

// Guesses the JSON type of a YAML scalar by trying null, booleans, integers and reals in turn;
// what fits none stays text. "12" becomes the integer 12, "1.5" fails as an integer at the dot and
// becomes a real, and "12a" stays a string.
json scalarToJson(const YAML::Node& node) {
    const std::string& text = node.Scalar();
    // yaml-cpp tags quoted scalars with "!". This test has to come first, or a quoted "true" or
    // "123" would lose its string type.
    if (node.Tag() == "!")
        return text;  // quoted
    if (text.empty() || text == "~" || text == "null")
        return nullptr;
    if (text == "true")
        return true;
    if (text == "false")
        return false;
    char* end = nullptr;
    // strtoll reports overflow through errno and does not clear it on success, so an old value has
    // to be wiped first.
    errno = 0;
    const long long integer = std::strtoll(text.c_str(), &end, 10);
    if (errno == 0 && end && *end == '\0')
        return integer;
    const double real = std::strtod(text.c_str(), &end);
    // Asks for a dot or an exponent, so an integer too large for long long, such as
    // 99999999999999999999, stays text and is not rounded to a double.
    if (end && *end == '\0' && text.find_first_of(".eE") != std::string::npos)
        return real;
    return text;
}

// Converts a tree recursively. The JSON type in use keeps insertion order, so keys come out as the
// file has them. Null and undefined nodes both become null.
json yamlToJson(const YAML::Node& node) {
    switch (node.Type()) {
        case YAML::NodeType::Map: {
            json out = json::object();
            for (const auto& entry : node)
                out[entry.first.as<std::string>()] = yamlToJson(entry.second);
            return out;
        }
        case YAML::NodeType::Sequence: {
            json out = json::array();
            for (const auto& item : node)
                out.push_back(yamlToJson(item));
            return out;
        }
        case YAML::NodeType::Scalar:
            return scalarToJson(node);
        default:
            return nullptr;
    }
}

// Reads and checks a configuration file; empty error on success.
std::string loadConfig(const std::string& path, Config& out, json* asJson = nullptr) {
    YAML::Node root;
    try {
        std::ifstream in(path);
        if (!in)
            return "open " + path + ": no such file or directory";
        std::stringstream text;
        text << in.rdbuf();
        root = YAML::Load(text.str());
    } catch (const YAML::Exception& e) {
        return std::string("yaml: ") + e.what();
    }
    // What a real core answers for an empty file; the app expects these words.
    if (root.IsNull())
        return "configuration file " + path + " is empty";
    if (!root.IsMap())
        return "yaml: the configuration is not a map";
    // Entries go into out as they are read, so after an error out may be partly filled. Callers
    // must look at the returned text before they use it.
    try {
        // Starts with the built-in names, so a group may list DIRECT, REJECT or GLOBAL although
        // the file does not define them.
        std::set<std::string> names = {"DIRECT", "REJECT", "GLOBAL"};
        for (const auto& proxy : root["proxies"]) {
            const std::string name = proxy["name"].as<std::string>("");
            if (name.empty())
                return "proxy without a name";
            out.proxies.emplace_back(name, coreProxyType(proxy["type"].as<std::string>("")));
            names.insert(name);
        }
        for (const auto& node : root["proxy-groups"]) {
            Group group;
            group.name = node["name"].as<std::string>("");
            if (group.name.empty())
                return "proxy group without a name";
            const auto type = coreGroupType(node["type"].as<std::string>(""));
            if (!type)
                return "proxy group " + group.name + ": unsupported group type " +
                       node["type"].as<std::string>("");
            group.type = *type;
            for (const auto& member : node["proxies"])
                group.all.push_back(member.as<std::string>());
            // Tests for the key first, so that a missing one leaves the optional unset. A value
            // that is no boolean reads as false.
            if (node["hidden"])
                group.hidden = node["hidden"].as<bool>(false);
            group.testUrl = node["url"].as<std::string>("");
            group.icon = node["icon"].as<std::string>("");
            out.groups.push_back(group);
            names.insert(group.name);
        }
        // Needs a pass of its own after both lists are read: a group may list another group that
        // stands further down in the file.
        for (const auto& group : out.groups) {
            for (const auto& member : group.all) {
                if (!names.count(member))
                    return "proxy group " + group.name + ": proxy " + member + " not found";
            }
        }
        // Reads a map of providers in which the key is the name. A vehicle type that is missing or
        // neither "http" nor "inline" counts as File.
        const auto readProviders = [&](const char* key, const char* type) {
            for (const auto& entry : root[key]) {
                Provider provider;
                provider.name = entry.first.as<std::string>();
                provider.type = type;
                const std::string vehicle = entry.second["type"].as<std::string>("file");
                provider.vehicle = vehicle == "http"     ? "HTTP"
                                   : vehicle == "inline" ? "Inline"
                                                         : "File";
                provider.path = entry.second["path"].as<std::string>("");
                out.providers.push_back(provider);
            }
        };
        readProviders("proxy-providers", "Proxy");
        readProviders("rule-providers", "Rule");
    } catch (const YAML::Exception& e) {
        return std::string("yaml: ") + e.what();
    }
    if (asJson)
        *asJson = yamlToJson(root);
    return {};
}

// The top level of a request object as raw JSON texts by key, without decoding the values: the
// core decodes a body only when a method needs it, and echoes data as it came. Empty on any
// surprise, so the caller falls back to a full parse.
std::map<std::string, std::string_view> splitTopLevel(std::string_view text) {
    // The views point into text, so text has to outlive the map. An object without keys also gives
    // an empty map and so takes the full parse too. If a key comes twice, the last one wins.
    std::map<std::string, std::string_view> out;
    size_t i = 0;
    const auto skipSpace = [&] {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
    };
    // Moves i past a string that starts at i; false when unterminated.
    const auto skipString = [&] {
        // Steps over the opening quote, then jumps from quote to quote with memchr, so long
        // strings are not walked character by character.
        for (++i;;) {
            const void* hit = std::memchr(text.data() + i, '"', text.size() - i);
            if (!hit)
                return false;
            size_t end = static_cast<const char*>(hit) - text.data();
            // A quote ends the string when an even number of backslashes stands before it. In a\"
            // there is one, so the quote is escaped and the search goes on; in a\\" there are two,
            // which make one literal backslash, and the string ends.
            size_t slashes = 0;
            while (end - slashes > i && text[end - slashes - 1] == '\\')
                ++slashes;
            i = end + 1;
            if (slashes % 2 == 0)
                return true;
        }
    };
    // Moves i past one value by counting nesting. For {"a":[1,2]} the depth goes 1, 2, 1, 0 and i
    // stops just behind the last brace. Strings are skipped whole, so brackets inside them do not
    // count. Whether the value is valid JSON is not checked; that is left to a later parse.
    const auto skipValue = [&] {
        int depth = 0;
        while (i < text.size()) {
            const char c = text[i];
            if (c == '"') {
                if (!skipString())
                    return false;
                if (depth == 0)
                    return true;
                continue;
            }
            if (c == '{' || c == '[')
                ++depth;
            if (c == '}' || c == ']') {
                if (depth == 0)
                    return true;  // the end of the enclosing object
                if (--depth == 0) {
                    ++i;
                    return true;
                }
            }
            // A comma outside any nesting ends a bare number, true, false or null, which has no
            // closing character of its own.
            if (c == ',' && depth == 0)
                return true;
            ++i;
        }
        return false;
    };
    skipSpace();
    if (i >= text.size() || text[i] != '{')
        return {};
    ++i;
    for (;;) {
        skipSpace();
        if (i < text.size() && text[i] == '}')
            return out;
        if (i >= text.size() || text[i] != '"')
            return {};
        const size_t keyStart = i + 1;
        if (!skipString())
            return {};
        // i now stands behind the closing quote, hence the minus one. In {"id":1} the key starts
        // at 2 and i is 5, so the length is 5 - 1 - 2 = 2.
        const std::string key(text.substr(keyStart, i - 1 - keyStart));
        // The key is compared as raw text, so one with an escape might not match the name it
        // stands for. Giving up here sends the message to the full parse.
        if (key.find('\\') != std::string::npos)
            return {};
        skipSpace();
        if (i >= text.size() || text[i] != ':')
            return {};
        ++i;
        skipSpace();
        const size_t valueStart = i;
        if (!skipValue())
            return {};
        size_t valueEnd = i;
        // A bare value runs up to the comma or brace and may have taken trailing white space with
        // it, which is cut off so that an echo holds just the value.
        while (valueEnd > valueStart &&
               std::isspace(static_cast<unsigned char>(text[valueEnd - 1])))
            --valueEnd;
        out[key] = text.substr(valueStart, valueEnd - valueStart);
        skipSpace();
        if (i < text.size() && text[i] == ',') {
            ++i;
            continue;
        }
        if (i < text.size() && text[i] == '}')
            return out;
        return {};
    }
}

// Serves one connection from a single thread. run waits on the socket and on the timers, cuts the
// input into messages and gives each to handle, which applies the script's rule for the method,
// takes the normal result from answer and sends the reply. Delayed replies and scripted events are
// timers run by the same loop, so the members need no lock, but an action that blocks holds up
// everything else.
class FakeCore {
public:
    FakeCore(int fd, json script, std::string journal)
        : _fd(fd), _script(std::move(script)), _journal(std::move(journal)) {}

    // Serves until the connection ends and returns the exit code of the process: 0 when the
    // application has gone, 3 when poll fails, 4 for an oversized message. Other endings leave
    // through std::exit or std::abort further down.
    int run() {
        for (const auto& event : _script.value("events", json::array())) {
            // The time counts from the start of run, so after the connection is made. An event
            // without a type is a log event, which pushEvent drops unless startLog has come by
            // then.
            const auto after = std::chrono::milliseconds(event.value("afterMs", 0));
            schedule(after, [this, event] {
                pushEvent(event.value("type", "log"), event.value("data", json()));
            });
        }
        startEventFeed();
        // A flood of log events, written as fast as the socket takes them, between requests.
        long long floodLeft = _script.value("flood", json::object()).value("count", 0LL);
        std::string floodBatch;
        constexpr long long kFloodBatch = 64;
        // The frame is built once and repeated, so flooding costs little more than the write. It
        // goes straight to the socket and not through pushEvent, so it flows without startLog too.
        if (floodLeft > 0) {
            json envelope = json::object();
            envelope["method"] = "message";
            envelope["data"] =
                json{{"type", "log"}, {"data", {{"LogLevel", "info"}, {"Payload", "flood"}}}};
            envelope["id"] = "";
            const std::string frame = wire::encodeFrame(envelope.dump());
            for (long long i = 0; i < kFloodBatch; ++i)
                floodBatch += frame;
        }
        char buffer[256 * 1024];
        std::string message;
        for (;;) {
            if (floodLeft > 0) {
                const long long n = std::min(floodLeft, kFloodBatch);
                // The frames are all alike, so dividing the batch by its frame count gives the
                // size of one. A count of 100 is sent as 64 frames and then 36.
                const size_t bytes = floodBatch.size() / size_t(kFloodBatch) * size_t(n);
                if (!wire::writeAll(_fd, floodBatch.data(), bytes))
                    return 0;
                floodLeft -= n;
            }
            // While flooding, poll just looks and returns at once, so requests are still read
            // between batches. With no flood and no timer it waits without limit.
            int timeout = floodLeft > 0 ? 0 : -1;
            if (floodLeft <= 0 && !_timers.empty()) {
                // The cast cuts off fractions: a timer 1.7 ms away waits 1 ms, then polls with 0
                // until it is due. A timer already past gives a negative number, which max turns
                // into 0, since a negative timeout would mean waiting without limit.
                const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(
                    _timers.begin()->first - Clock::now());
                timeout = static_cast<int>(std::max<long long>(0, wait.count()));
            }
            pollfd pfd{_fd, POLLIN, 0};
            // A signal, such as a SIGTERM taken by noteSigterm, interrupts poll with EINTR. The
            // pollfd is made anew with revents 0 on each pass, so such a pass runs the timers and
            // goes round again.
            if (::poll(&pfd, 1, timeout) < 0 && errno != EINTR)
                return 3;
            // Runs before the read, so an event that is due goes out ahead of the answers to
            // requests still waiting in the socket.
            runDueTimers();
            if (!(pfd.revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t n = ::read(_fd, buffer, sizeof buffer);
            if (n <= 0) {
                // The application went away; a real core may keep serving its ports a while.
                const long long lingerMs = _script.value("lingerMs", 0LL);
                if (lingerMs > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(lingerMs));
                return 0;
            }
            if (!_reader.feed(buffer, static_cast<size_t>(n))) {
                std::cerr << "stand-in core: oversized message\n";
                return 4;
            }
            // One read may bring several messages or a part of one. All complete ones must be
            // handled now: poll sees bytes in the socket, not those the reader already holds.
            while (_reader.next(message))
                handle(message);
        }
    }

private:
    // Uses the steady clock, so changes to the system time do not move a timer. The multimap keeps
    // actions with equal times in the order they were added.
    void schedule(std::chrono::milliseconds after, std::function<void()> action) {
        _timers.emplace(Clock::now() + after, std::move(action));
    }

    // Each action is moved out and erased before it runs, because it may add timers itself, as the
    // event feed does, and the first entry may then be another one.
    void runDueTimers() {
        while (!_timers.empty() && _timers.begin()->first <= Clock::now()) {
            auto action = std::move(_timers.begin()->second);
            _timers.erase(_timers.begin());
            action();
        }
    }

    // A failed write ends the process with code 5 from wherever the call came, so callers need not
    // check for failure.
    void sendText(const std::string& text) {
        if (!wire::writeFrame(_fd, text)) {
            std::cerr << "stand-in core: write failed\n";
            std::exit(5);
        }
    }

    // Sends something the application did not ask for. It has the form of a "message" with an
    // empty id, which tells it apart from a reply, and the event's type and data sit one level
    // down, inside "data".
    void pushEvent(const std::string& type, const json& data) {
        if (type == "log" && !_logOn)
            return;  // log events flow only between startLog and stopLog
        json envelope = json::object();
        envelope["method"] = "message";
        envelope["data"] = json{{"type", type}, {"data", data}};
        envelope["id"] = "";
        sendText(envelope.dump());
    }

    // Opens and closes the file for each line, so a line is written out before the request is
    // acted on and a test can read it while the core runs. Text that is no JSON is stored as a
    // JSON string, which keeps the rule of one JSON value per line.
    void journal(const std::string& text, const json& parsed) {
        if (_journal.empty())
            return;
        std::ofstream out(_journal, std::ios::app);
        out << (parsed.is_discarded() ? json(text).dump() : parsed.dump()) << '\n';
    }

    // Takes one request from envelope to reply. The journal entry comes before the scripted
    // behaviour, so requests that make the core exit, crash or stay silent are recorded as well.
    void handle(const std::string& text) {
        // Only the envelope is read here; "data" stays raw text until a method needs it.
        auto fields = splitTopLevel(text);
        json request;
        // Here request stays null on the quick path and becomes an object after a full parse; the
        // code below uses that to tell which source to read. A text that is no object gets a
        // journal line but no reply, as there is no id to answer.
        if (fields.empty() || !fields.count("method")) {
            request = json::parse(text, nullptr, false);
            if (!request.is_object()) {
                journal(text, request);
                std::cerr << "stand-in core: unreadable request\n";
                return;
            }
        }
        // Reads a key from whichever source is in use. A missing key gives null, so a method or id
        // that is absent or no string ends up as empty text below.
        const auto field = [&](const char* key) -> json {
            if (request.is_object())
                return request.contains(key) ? request[key] : json();
            const auto it = fields.find(key);
            return it == fields.end() ? json() : json::parse(it->second, nullptr, false);
        };
        const json methodField = field("method");
        const json idField = field("id");
        const std::string method = methodField.is_string() ? methodField.get<std::string>() : "";
        const std::string id = idField.is_string() ? idField.get<std::string>() : "";
        // Counted before the journal line is written, so the line includes this test. The
        // follow-up that answer sets takes it off again once the reply has gone out; a test the
        // script leaves silent stays counted as open.
        const bool delayTest = method == "asyncTestDelay";
        if (delayTest)
            ++_delayTestsInFlight;
        if (!_journal.empty()) {
            // The whole text is parsed here just for the journal; without a journal the quick path
            // does not pay for it.
            json line = request.is_null() ? json::parse(text, nullptr, false) : request;
            // How many delay tests the application has open at once, this one included.
            if (delayTest && line.is_object())
                line["inFlight"] = _delayTestsInFlight;
            journal(text, line);
        }
        // Holds the text when "data" has to be dumped again, because rawData is a view and needs
        // something that lives as long. On the quick path the view points into the request text
        // instead, which stays unchanged until this method returns.
        std::string rawStorage;
        std::string_view rawData = "null";
        if (request.is_object()) {
            if (request.contains("data"))
                rawData = rawStorage = request["data"].dump();
        } else if (fields.count("data")) {
            rawData = fields["data"];
        }

        // The script's rule for this method, or an empty object, with which every setting below
        // takes its default.
        const json rule = _script.contains("methods")
                              ? _script["methods"].value(method, json::object())
                              : json::object();
        const std::string behavior = rule.value("behavior", "normal");

        if (behavior == "exit")
            std::exit(rule.value("exitCode", 1));
        // The event is written first, so the application gets the message before the connection
        // breaks off.
        if (behavior == "crash") {
            pushEvent("crash", rule.value("message", "stand-in core crashed"));
            std::abort();
        }
        if (behavior == "silent")
            return;

        Reply reply;
        std::string dataText;
        std::string_view dataView;
        // Sends the raw text back without parsing it, so an echo has the same spacing and number
        // formats as the request, and a large one stays cheap. A rule with "data" turns this off.
        if (method == "message" && !rule.contains("data")) {
            dataView = rawData;  // an echo: the data goes back as it came
        } else if (rule.value("skip", false)) {
            // Answered without doing anything: a core that says yes and does not act.
            reply.data = rule.value("data", json());
            dataText = reply.data.dump();
            dataView = dataText;
        } else {
            // Data of the wrong type makes the JSON library throw, for instance a number where
            // validateConfig wants a path. That becomes an error reply with code -1 and does not
            // end the core.
            try {
                reply = answer(method, json::parse(rawData, nullptr, false));
            } catch (const std::exception& e) {
                reply = Reply{std::string(e.what()), -1};
            }
            // Replaces the data after answer has run, so the method's effects still take place. A
            // rule with "skip" sends its data without them.
            if (rule.contains("data"))
                reply.data = rule["data"];
            dataText = reply.data.dump();
            dataView = dataText;
        }
        if (rule.contains("code"))
            reply.code = rule["code"];
        // The rule's delay and the method's own add up: a delayMs of 50 and a latency test of 200
        // ms are answered after 250 ms.
        auto delay = std::chrono::milliseconds(rule.value("delayMs", 0)) + reply.delay;

        const std::string replyId = behavior == "wrong" ? id + "-wrong" : id;
        const std::string replyMethod = rule.value("replyMethod", method);
        const bool withCode = !rule.value("noCode", false);
        // Puts the reply together as text, so that data goes in as it stands and is not parsed
        // again. Method, id and code pass through the JSON library, which quotes and escapes them.
        const auto envelope = [&](std::string out, std::string_view data) {
            out.clear();
            // The fixed keys and the four quotes around method and id take 37 characters, so 48
            // leaves 11 for the code and any escapes. A longer text merely makes the string grow.
            out.reserve(data.size() + replyMethod.size() + replyId.size() + 48);
            out.append("{\"method\":").append(json(replyMethod).dump());
            out.append(",\"data\":").append(data);
            out.append(",\"id\":").append(json(replyId).dump());
            if (withCode)
                out.append(",\"code\":").append(reply.code.dump());
            return out.append("}");
        };
        std::string out = envelope(std::move(_outBuffer), dataView);
        // Cuts the JSON in half but still sends it as a complete frame, so the application's JSON
        // parsing fails while the framing stays in step for the next message.
        if (behavior == "malformed")
            out = out.substr(0, out.size() / 2);
        if (rule.contains("again")) {
            // A second reply to the same request, right after the first.
            const std::string second = envelope({}, rule["again"].dump());
            // The capture moves the method's own follow-up into "before" ahead of the assignment,
            // so it is kept and runs after the second reply. The second reply has the same id,
            // method and code as the first.
            reply.followUp = [this, second, before = std::move(reply.followUp)] {
                sendText(second);
                if (before)
                    before();
            };
        }

        const json after =
            _script.contains("on") ? _script["on"].value(method, json::array()) : json::array();
        // The usual case: nothing to wait for and nothing to send afterwards, so the reply goes
        // out without building a closure.
        if (delay.count() == 0 && after.empty() && !reply.followUp) {
            sendText(out);
            _outBuffer = std::move(out);  // kept for the next reply
            return;
        }
        // Captures by value, since a delayed reply runs after this method has returned and its
        // locals are gone. The order is fixed: the reply, then the follow-up, then the events from
        // "on", so the application sees the answer before anything it sets off.
        auto finish = [this, out = std::move(out), after, followUp = std::move(reply.followUp)] {
            sendText(out);
            if (followUp)
                followUp();
            for (const auto& event : after)
                pushEvent(event.value("type", "log"), event.value("data", json()));
        };
        // Delayed replies wait in the timers while later requests are handled, so replies can
        // overtake one another and have to be matched by id. Without a delay the reply leaves
        // before the next request is looked at.
        if (delay.count() > 0) {
            schedule(delay, std::move(finish));
        } else {
            finish();
        }
    }

    // A connection of the feed: its id, where it takes its fields from, and when it started.
    struct FeedEntry {
        std::string id;
        long long serial = 0;
        // Two clocks on purpose: the steady one measures the age from which byte counts grow, the
        // wall clock gives the start time shown to the application.
        Clock::time_point start;
        std::chrono::system_clock::time_point wallStart;
    };

    // Gives UTC in whole seconds, such as 2026-01-15T10:00:00Z. That is 20 characters, well inside
    // the buffer.
    static std::string isoTime(std::chrono::system_clock::time_point at) {
        const std::time_t seconds = std::chrono::system_clock::to_time_t(at);
        std::tm utc{};
        gmtime_r(&seconds, &utc);
        char text[32];
        std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
        return text;
    }

    // Wraps round, so index 3 in a list of two gives entry 1. The index must not be negative; the
    // callers pass serials that count up from 0.
    static std::string pick(const json& list, long long index, const char* fallback) {
        if (!list.is_array() || list.empty())
            return fallback;
        return list[size_t(index) % list.size()].get<std::string>();
    }

    // Serials are not used twice, even after the feed is cleared, so a new connection cannot be
    // taken for an old one by its id.
    FeedEntry newFeedEntry() {
        const long long serial = _feedSerial++;
        return FeedEntry{"feed-" + std::to_string(serial), serial, Clock::now(),
                         std::chrono::system_clock::now()};
    }

    // The answer of one poll: the first fromPoll polls see none; then count connections, of
    // which changeShare are replaced by new ones at each poll, every byte count growing by
    // bytesPerSecond since the connection started.
    json feedConnections() {
        const json feed = _script["connectionsFeed"];
        // Counts polls from 0: with fromPoll 2, polls 0 and 1 see nothing and the third one
        // creates the connections.
        const long long poll = _feedPolls++;
        if (poll < feed.value("fromPoll", 0LL))
            return json::array();
        const long long count = feed.value("count", 0LL);
        // The flag stays set once the feed has begun, so a feed emptied by closeConnections is not
        // filled again.
        if (!_feedStarted) {
            _feedStarted = true;
            for (long long i = 0; i < count; ++i)
                _feed.push_back(newFeedEntry());
        } else if (!_feed.empty()) {
            // Rounds to whole connections, and the turn carries over between polls so that all get
            // replaced in time. With 10 connections and a share of 0.25, 2.5 rounds to 3: one poll
            // replaces places 0 to 2, the next 3 to 5.
            const long long changed =
                std::llround(double(_feed.size()) * feed.value("changeShare", 0.0));
            for (long long i = 0; i < changed; ++i) {
                const size_t at = size_t(_feedTurn++) % _feed.size();
                _feed[at] = newFeedEntry();
            }
        }
        const double perSecond = feed.value("bytesPerSecond", 0.0);
        const json chains = feed.value("chains", json::array({"Proxy", "Auto"}));
        const json processes = feed.value("processes", json::array({"curl"}));
        json out = json::array();
        for (const FeedEntry& entry : _feed) {
            const long long n = entry.serial;
            const double seconds =
                std::chrono::duration<double>(Clock::now() - entry.start).count();
            // At 1000 bytes per second a connection 2.5 seconds old has grown by 2500. The
            // download count gets all of that, the upload count a quarter, 625.
            const long long grown = std::llround(perSecond * seconds);
            // The network, port, addresses and process all follow from the serial, so a connection
            // looks the same at each poll until it is replaced, given an unchanged script. Serial
            // 300 gives tcp, source port 50300 and destination 10.0.1.44.
            json metadata = {{"network", n % 3 == 2 ? "udp" : "tcp"},
                             {"type", "HTTP"},
                             {"sourceIP", "192.168.1.20"},
                             {"sourcePort", std::to_string(50000 + n % 10000)},
                             {"destinationIP", "10.0." + std::to_string(n / 256 % 256) + "." +
                                                   std::to_string(n % 256)},
                             {"destinationPort", "443"},
                             {"host", "host" + std::to_string(n) + ".example.com"},
                             {"dnsMode", "normal"},
                             {"process", pick(processes, n, "curl")},
                             {"processPath", "/usr/bin/" + pick(processes, n, "curl")},
                             {"uid", 501},
                             {"remoteDestination", ""},
                             {"specialProxy", ""},
                             {"specialRules", ""}};
            // The two chain entries are neighbours in the list: with the default list, serial 0
            // gives Proxy and Auto, serial 1 gives Auto and Proxy.
            out.push_back(
                {{"id", entry.id},
                 {"upload", 100 + n % 1000 + grown / 4},
                 {"download", 1000 + n % 5000 + grown},
                 {"start", isoTime(entry.wallStart)},
                 {"metadata", metadata},
                 {"chains", json::array({pick(chains, n, "Proxy"), pick(chains, n + 1, "Auto")})},
                 {"rule", "DomainSuffix"},
                 {"rulePayload", "example.com"}});
        }
        return out;
    }

    // Pushes events of one type at a steady rate, each made from the template with "{n}"
    // replaced by the event's number and, for requests, a fresh id and start.
    void startEventFeed() {
        if (!_script.contains("eventFeed"))
            return;
        const json feed = _script["eventFeed"];
        const double perSecond = feed.value("perSecond", 1.0);
        if (perSecond <= 0)
            return;
        // A rate of 20 per second gives 50000 microseconds between events. The gap is held at 1000
        // or more below, so 5000 per second, which would be 200, comes down to at most 1000 per
        // second.
        const auto every = std::chrono::microseconds(std::llround(1e6 / perSecond));
        scheduleFeedEvent(feed.value("type", "request"), feed.value("template", json::object()),
                          std::max(every, std::chrono::microseconds(1000)));
    }

    // Sets up one event, which sets up the next after it is sent. The gap counts from that moment,
    // so a loop held up by other work sends the remaining events later and does not catch up with
    // a burst.
    void scheduleFeedEvent(std::string type, json templ, std::chrono::microseconds every) {
        _timers.emplace(Clock::now() + every, [this, type, templ, every] {
            const long long n = _eventSerial++;
            std::string text = templ.dump();
            const std::string number = std::to_string(n);
            for (size_t at = text.find("{n}"); at != std::string::npos;
                 at = text.find("{n}", at + number.size()))
                text.replace(at, 3, number);
            json data = json::parse(text, nullptr, false);
            if (type == "request" && data.is_object()) {
                // An id in the template is kept, and with {n} in it can still differ for each
                // event. The start time is overwritten in any case.
                if (!data.contains("id"))
                    data["id"] = "request-" + number;
                data["start"] = isoTime(std::chrono::system_clock::now());
            }
            pushEvent(type, data);
            scheduleFeedEvent(type, templ, every);
        });
    }

    std::vector<FeedEntry> _feed;
    bool _feedStarted = false;
    long long _feedSerial = 0;
    long long _feedPolls = 0;
    // The next place feedConnections replaces, taken modulo the size of the feed. It keeps
    // counting up across polls.
    long long _feedTurn = 0;
    long long _eventSerial = 0;

    // Raised in handle when a latency test arrives and lowered by the follow-up of its reply. The
    // journal shows it as "inFlight".
    long long _delayTestsInFlight = 0;

    // What a method gives back to handle. The delay is added to the one in the rule, and the
    // follow-up runs after the reply has been sent, be it delayed or not. The code is JSON, so a
    // script may put any value there.
    struct Reply {
        json data;
        json code = 0;
        std::chrono::milliseconds delay{0};
        std::function<void()> followUp{};
    };

    // Some methods get their parameters as JSON text inside a string, others as an object; both
    // are accepted. Unreadable text gives a discarded value, which is no object, so callers that
    // test is_object fall back to their defaults.
    static json body(const json& data) {
        if (data.is_string())
            return json::parse(data.get<std::string>(), nullptr, false);
        return data;
    }

    static Reply ok(json data) { return Reply{std::move(data)}; }

    // GLOBAL is kept outside the list and has to be looked up by name. The pointer is good until
    // applyConfig next replaces the groups.
    const Group* findGroup(const std::string& name) const {
        if (name == "GLOBAL")
            return &_global;
        for (const auto& group : _groups) {
            if (group.name == name)
                return &group;
        }
        return nullptr;
    }

    // Shares the search with the const version. Taking the const off is sound because this
    // overload is called on a core that is not const.
    Group* findGroup(const std::string& name) {
        return const_cast<Group*>(std::as_const(*this).findGroup(name));
    }

    // Covers the built-in nodes and the configured proxies, but not groups; scriptedDelay asks
    // findGroup for those.
    bool isNode(const std::string& name) const {
        if (name == "DIRECT" || name == "REJECT")
            return true;
        for (const auto& proxy : _proxies) {
            if (proxy.first == name)
                return true;
        }
        return false;
    }

    // Latency of a node by the script: a number, {"value", "afterMs"} or {"sequence", "afterMs"}.
    // A sequence gives one value per latency test (consume), the last one repeating; reading
    // without consume gives the value the next test would answer.
    std::pair<int, int> scriptedDelay(const std::string& name, bool consume = false) {
        // The first number of the result is the latency, where -1 stands for a failed test; the
        // second is how many milliseconds the answer takes.
        const json delays = _script.value("delays", json::object());
        if (delays.contains(name)) {
            const json& entry = delays[name];
            if (entry.is_number())
                return {entry.get<int>(), 0};
            if (!entry.is_object())
                return {-1, 0};
            const json sequence = entry.value("sequence", json());
            if (sequence.is_array() && !sequence.empty()) {
                // The count starts at 0 for a name not seen before. With the sequence [100, -1,
                // 50] the tests answer 100, -1, 50 and then 50 each time.
                std::size_t& used = _sequenceUsed[name];
                const std::size_t at = std::min(used, sequence.size() - 1);
                if (consume)
                    ++used;
                const int value = sequence[at].is_number() ? sequence[at].get<int>() : -1;
                return {value, entry.value("afterMs", 0)};
            }
            return {entry.value("value", -1), entry.value("afterMs", 0)};
        }
        // A name without a script entry gets the default latency if the configuration has it as a
        // node or group, and fails otherwise.
        const bool known = isNode(name) || findGroup(name) != nullptr;
        return {known ? _script.value("defaultDelay", 100) : -1, 0};
    }

    // Picks the member a group would choose by itself, reading latencies without using up their
    // sequences. URLTest takes the lowest positive one: -1, 120 and 80 give the third member, and
    // a tie keeps the earlier. Fallback takes the first member that answers. If all fail, the
    // first member stands; an empty group gives empty text.
    std::string automaticChoice(const Group& group) {
        if (group.all.empty())
            return {};
        if (group.type == "URLTest") {
            std::string best = group.all.front();
            int bestValue = -1;
            for (const auto& member : group.all) {
                const int value = scriptedDelay(member).first;
                if (value > 0 && (bestValue <= 0 || value < bestValue)) {
                    best = member;
                    bestValue = value;
                }
            }
            return best;
        }
        if (group.type == "Fallback") {
            for (const auto& member : group.all) {
                if (scriptedDelay(member).first > 0)
                    return member;
            }
        }
        return group.all.front();
    }

    static bool selectable(const Group& group) {
        return group.type == "Selector" || group.type == "URLTest" || group.type == "Fallback";
    }

    // Replaces the whole configuration but carries the choices over. The old ones must be noted
    // before the lists are overwritten, or a reload would put every group back to its default.
    void applyConfig(const Config& config, const json& selectedMap) {
        std::map<std::string, std::string> previous;
        for (const auto& group : _groups)
            previous[group.name] = group.now;
        previous["GLOBAL"] = _global.now;
        _proxies = config.proxies;
        _groups = config.groups;
        _providers = config.providers;
        _global = Group{"GLOBAL", "Selector", {"DIRECT", "REJECT"}, "", std::nullopt, "", ""};
        for (const auto& group : _groups)
            _global.all.push_back(group.name);
        for (const auto& proxy : _proxies)
            _global.all.push_back(proxy.first);
        // Tries the application's selected map first, then the choice from before the reload, then
        // the default. Each name has to be a member still: with members A and C, a wanted B is
        // passed over and an earlier C is kept. An automatic group also keeps its earlier choice
        // and is not measured again.
        const auto choose = [&](Group& group) {
            const auto isMember = [&](const std::string& name) {
                return std::find(group.all.begin(), group.all.end(), name) != group.all.end();
            };
            if (!selectable(group)) {
                group.now = group.type == "LoadBalance" || group.type == "Relay"
                                ? ""
                                : automaticChoice(group);
                return;
            }
            const std::string wanted =
                selectedMap.is_object() ? selectedMap.value(group.name, "") : "";
            if (!wanted.empty() && isMember(wanted)) {
                group.now = wanted;
            } else if (previous.count(group.name) && isMember(previous[group.name])) {
                group.now = previous[group.name];
            } else {
                group.now = group.type == "Selector" ? (group.all.empty() ? "" : group.all.front())
                                                     : automaticChoice(group);
            }
        };
        for (auto& group : _groups)
            choose(group);
        choose(_global);
    }

    // Optional keys are left out and not sent empty, so the application also meets groups that
    // lack them.
    static json groupJson(const Group& group) {
        json out = json::object();
        out["name"] = group.name;
        out["type"] = group.type;
        out["all"] = group.all;
        if (!group.now.empty())
            out["now"] = group.now;
        if (group.hidden)
            out["hidden"] = *group.hidden;
        if (!group.testUrl.empty())
            out["testUrl"] = group.testUrl;
        if (!group.icon.empty())
            out["icon"] = group.icon;
        return out;
    }

    json proxiesJson() const {
        json proxies = json::object();
        json all = json::array();
        const auto addNode = [&](const std::string& name, const std::string& type) {
            proxies[name] = json{{"name", name}, {"type", type}};
            all.push_back(name);
        };
        addNode("DIRECT", "Direct");
        addNode("REJECT", "Reject");
        for (const auto& proxy : _proxies)
            addNode(proxy.first, proxy.second);
        for (const auto& group : _groups) {
            proxies[group.name] = groupJson(group);
            all.push_back(group.name);
        }
        // Without a configuration there is no GLOBAL, and the answer holds just DIRECT and REJECT.
        if (!_groups.empty() || !_proxies.empty()) {
            proxies["GLOBAL"] = groupJson(_global);
            all.push_back("GLOBAL");
        }
        return json{{"proxies", proxies}, {"all", all}};
    }

    json providerJson(const Provider& provider) const {
        json out = json::object();
        out["name"] = provider.name;
        out["type"] = provider.type;
        out["path"] = provider.path;
        out["count"] = 0;
        out["subscription-info"] = nullptr;
        out["vehicle-type"] = provider.vehicle;
        out["update-at"] = "2026-01-15T10:00:00Z";
        return out;
    }

    json providersJson() const {
        // A scripted list takes the place of the configured one entirely. This method is const,
        // and reading a missing key from a const JSON object is not allowed, so contains has to
        // come first.
        if (_script.contains("providers"))
            return _script["providers"];
        json list = json::array();
        for (const auto& provider : _providers)
            list.push_back(providerJson(provider));
        return list;
    }

    // A scripted list answers its entries in turn, the last one again and again.
    json scriptedEntry(const char* key, const json& fallback) {
        if (!_script.contains(key))
            return fallback;
        const json& value = _script[key];
        if (!value.is_array())
            return value;
        if (value.empty())
            return fallback;
        // Counted per key, so traffic and memory move through their lists independently. Two
        // entries a and b answer a, b, b and so on.
        const size_t index = _entryCalls[key]++;
        return value[std::min(index, value.size() - 1)];
    }

    json trafficJson(const char* key) {
        const json traffic = scriptedEntry(key, json::object());
        const auto figure = [&](const char* name) {
            return traffic.contains(name) ? traffic[name] : json(0);
        };
        return json{{"up", figure("up")}, {"down", figure("down")}};
    }

    // Writes the scripted size of the named file into the home directory; a name with a path
    // in it is refused as the real core would.
    Reply writeGeoFile(const json& data) {
        // The parameters come as a JSON text.
        const json params =
            data.is_string() ? json::parse(data.get<std::string>(), nullptr, false) : data;
        const std::string name = params.is_object() ? params.value("geo-name", "") : "";
        const json files = _script.value("geoFiles", json::object());
        // A name the script does not list writes no file and still answers with empty text, which
        // means success.
        if (name.empty() || !files.contains(name))
            return ok("");
        if (name.find('/') != std::string::npos || name == "." || name == ".." || _home.empty())
            return ok("invalid geo name");
        std::ofstream out(_home + "/" + name, std::ios::binary | std::ios::trunc);
        out << std::string(files[name].get<std::size_t>(), 'g');
        return ok(out ? "" : "cannot write " + name);
    }

    // Carries out one method and returns its result. Several methods report failure as text in the
    // data with code 0, where empty text means success; getConfig and unknown methods use code -1.
    // Exceptions may leave this method, and handle turns them into an error reply.
    Reply answer(const std::string& method, const json& data) {
        // Reached just when a rule brings its own data, which then replaces this result; handle
        // echoes other messages itself.
        if (method == "message")
            return ok(data);
        if (method == "initClash") {
            const json params = body(data);
            // The home directory decides where setupConfig finds config.yaml and writeGeoFile puts
            // its files. It is not checked to exist; an empty one leaves the core uninitialised.
            _home = params.is_object() ? params.value("home-dir", "") : "";
            _initialised = !_home.empty();
            return ok(_initialised);
        }
        if (method == "getIsInit")
            return ok(_initialised);
        if (method == "forceGc" || method == "shutdown" || method == "resetTraffic" ||
            method == "startTun" || method == "stopTun") {
            if (method == "resetTraffic")
                _totalReset = true;
            return ok(true);
        }
        if (method == "validateConfig") {
            Config config;
            return ok(loadConfig(data.get<std::string>(), config));
        }
        if (method == "getConfig") {
            Config config;
            json parsed;
            const std::string error =
                loadConfig(data.is_string() ? data.get<std::string>() : "", config, &parsed);
            if (!error.empty())
                return Reply{error, -1};
            // Renames the list from "rules", as the file has it, to "rule" in the answer.
            if (parsed.contains("rules")) {
                parsed["rule"] = parsed["rules"];
                parsed.erase("rules");
            }
            return ok(parsed);
        }
        if (method == "setupConfig") {
            const json params = body(data);
            if (_home.empty())
                return ok("core is not initialised");
            Config config;
            // The new configuration takes effect once it has loaded without an error, so a broken
            // file leaves the earlier groups and choices in place.
            const std::string error = loadConfig(_home + "/config.yaml", config);
            if (!error.empty())
                return ok(error);
            applyConfig(config, params.is_object() ? params.value("selected-map", json::object())
                                                   : json::object());
            return ok("");
        }
        if (method == "updateConfig") {
            const json params = body(data);
            if (!params.is_object())
                return ok("updateConfig: unreadable parameters");
            const json& mode = params.contains("mode") ? params["mode"] : json();
            // Maps a mode to the error text it is refused with. Accepted settings are not stored,
            // so later answers do not reflect them.
            const json refusals = _script.value("refuseModes", json::object());
            if (mode.is_string() && refusals.contains(mode.get<std::string>()))
                return ok(refusals[mode.get<std::string>()]);
            return ok("");
        }
        if (method == "getProxies")
            return ok(proxiesJson());
        if (method == "changeProxy") {
            const json params = body(data);
            const std::string groupName = params.is_object() ? params.value("group-name", "") : "";
            const std::string proxyName = params.is_object() ? params.value("proxy-name", "") : "";
            Group* group = findGroup(groupName);
            if (!group)
                return ok("proxy group " + groupName + " not found");
            // Automatic groups of type URLTest and Fallback can be set by hand too; LoadBalance
            // and Relay refuse.
            if (!selectable(*group))
                return ok("proxy group " + groupName + " does not support selection");
            if (std::find(group->all.begin(), group->all.end(), proxyName) == group->all.end()) {
                return ok("proxy " + proxyName + " not found in group " + groupName);
            }
            group->now = proxyName;
            return ok("");
        }
        // The result is JSON text within a string, so the receiver has to decode it a second time.
        // The same holds for connections, providers and latency tests.
        if (method == "getTraffic")
            return ok(trafficJson("traffic").dump());
        // After resetTraffic the totals stay at zero for the rest of the run, whatever the script
        // lists.
        if (method == "getTotalTraffic") {
            return ok(_totalReset ? json{{"up", 0}, {"down", 0}}.dump()
                                  : trafficJson("totalTraffic").dump());
        }
        if (method == "asyncTestDelay") {
            const json params = body(data);
            const std::string name = params.is_object() ? params.value("proxy-name", "") : "";
            const std::string url = params.is_object() ? params.value("test-url", "") : "";
            const int timeout = params.is_object() ? params.value("timeout", 5000) : 5000;
            auto [value, afterMs] = scriptedDelay(name, true);
            // A test slower than the caller's limit fails when that limit is reached: 8000 ms
            // against a timeout of 5000 answers -1 after 5000 ms.
            if (afterMs > timeout) {
                value = -1;
                afterMs = timeout;
            }
            const json delays = _script.value("delays", json::object());
            const bool malformed = delays.contains(name) && delays[name].is_object() &&
                                   delays[name].value("malformed", false);
            Reply reply =
                ok(malformed ? json("{\"name\": unreadable")
                             : json(json{{"name", name}, {"url", url}, {"value", value}}.dump()));
            reply.delay = std::chrono::milliseconds(afterMs);
            // Runs after the reply has been sent, so a test counts as open for as long as the
            // application is waiting for it.
            reply.followUp = [this] { --_delayTestsInFlight; };
            return reply;
        }
        if (method == "getConnections" && _script.contains("connectionsFeed"))
            return ok(json{{"connections", feedConnections()}}.dump());
        if (method == "getConnections") {
            // The script's list is copied once and kept, so connections that were closed do not
            // return at the next poll.
            if (!_connectionsRead) {
                _connections = _script.value("connections", json::array());
                _connectionsRead = true;
            }
            return ok(json{{"connections", _connections}}.dump());
        }
        if (method == "closeConnections" || method == "resetConnections") {
            _feed.clear();
            _connections = json::array();
            // Marks the list as read, or the next getConnections would load the script's
            // connections again.
            _connectionsRead = true;
            return ok(true);
        }
        if (method == "closeConnection") {
            if (!_connectionsRead)
                _connections = _script.value("connections", json::array());
            _connectionsRead = true;
            json kept = json::array();
            for (const auto& connection : _connections) {
                if (data != connection.value("id", ""))
                    kept.push_back(connection);
            }
            _connections = kept;
            // An id may belong to the scripted list or to the feed, so both are searched. An
            // unknown id is no error. A feed entry removed here is not made up for later.
            std::erase_if(_feed, [&](const FeedEntry& entry) { return data == entry.id; });
            return ok(true);
        }
        if (method == "getExternalProviders")
            return ok(providersJson().dump());
        if (method == "getExternalProvider") {
            // Comes before the search, so a name listed here gives broken JSON whether or not such
            // a provider exists.
            for (const auto& name : _script.value("unreadableProviders", json::array())) {
                if (data == name)
                    return ok("{\"name\": unreadable");
            }
            for (const auto& provider : providersJson()) {
                if (data == provider.value("name", ""))
                    return ok(provider.dump());
            }
            return ok("");
        }
        if (method == "updateExternalProvider" || method == "sideLoadExternalProvider") {
            std::string name = data.is_string() ? data.get<std::string>() : "";
            // This method gets an object with the name in it, while updateExternalProvider gets
            // the bare name as its data.
            if (method == "sideLoadExternalProvider") {
                const json params = body(data);
                name = params.is_object() ? params.value("providerName", "") : "";
            }
            bool known = false;
            for (const auto& provider : providersJson())
                known = known || provider.value("name", "") == name;
            if (!known)
                return ok("provider " + name + " not found");
            if (method == "updateExternalProvider" && _script.contains("providerErrors") &&
                _script["providerErrors"].contains(name))
                return ok(_script["providerErrors"][name].get<std::string>());
            Reply reply = ok("");
            // The "loaded" event has to follow the reply, so it is a follow-up and not sent from
            // here. Side loading sends none.
            if (method == "updateExternalProvider")
                reply.followUp = [this, name] { pushEvent("loaded", name); };
            return reply;
        }
        if (method == "updateGeoData")
            return writeGeoFile(data);
        if (method == "startLog" || method == "stopLog") {
            _logOn = method == "startLog";
            return ok(true);
        }
        if (method == "startListener" || method == "stopListener") {
            _listening = method == "startListener";
            return ok(true);
        }
        // Sent as a string of digits. The default is 50 * 1024 * 1024.
        if (method == "getMemory")
            return ok(std::to_string(scriptedEntry("memory", 52428800LL).get<long long>()));
        if (method == "crash") {
            pushEvent("crash", "crash requested");
            std::abort();
        }
        if (method == "deleteFile") {
            const std::string path = data.is_string() ? data.get<std::string>() : "";
            if (std::remove(path.c_str()) != 0)
                return ok("remove " + path + ": " + std::strerror(errno));
            return ok("");
        }
        if (method == "getCountryCode" || method == "setState" || method == "getRunTime" ||
            method == "updateDns" || method == "getAndroidVpnOptions" ||
            method == "getCurrentProfileName") {
            return ok("");
        }
        return Reply{"unknown method " + method, -1};
    }

    // Handed in by main already connected. This class does not close it; that happens when the
    // process ends.
    int _fd;
    std::map<std::string, size_t> _entryCalls;
    json _script;
    // How many latency tests each sequenced node has answered.
    std::map<std::string, std::size_t> _sequenceUsed;
    std::string _journal;
    wire::FrameReader _reader;
    std::string _outBuffer;
    std::multimap<Clock::time_point, std::function<void()>> _timers;

    std::string _home;
    bool _initialised = false;
    bool _logOn = false;
    bool _listening = false;
    bool _totalReset = false;
    std::vector<std::pair<std::string, std::string>> _proxies;
    std::vector<Group> _groups;
    // Kept apart from the configured groups, since it is built by applyConfig and listed last by
    // proxiesJson.
    Group _global;
    std::vector<Provider> _providers;
    json _connections = json::array();
    bool _connectionsRead = false;
};

// A global because a signal handler gets no other data. It is opened before the handler is
// installed and stays open, so the handler has no file to open.
int gJournalFd = -1;

// Uses write alone, which is allowed in a signal handler where streams and allocation are not. One
// is taken off the size to leave out the closing zero byte.
void noteSigterm(int) {
    static const char line[] = "{\"signal\":\"TERM\"}\n";
    if (gJournalFd >= 0) {
        const ssize_t written = ::write(gJournalFd, line, sizeof line - 1);
        (void)written;
    }
}

struct Files {
    std::string script;
    std::string journal;
};

// If either variable is set, even to empty text, the listing is not looked at, and the other path
// stays empty. A listing that cannot be read gives two empty paths, so no script and no journal.
Files filesOfTheTest() {
    Files files;
    const char* script = std::getenv("QUELLIX_FAKE_SCRIPT");
    const char* journal = std::getenv("QUELLIX_FAKE_JOURNAL");
    if (script || journal) {
        files.script = script ? script : "";
        files.journal = journal ? journal : "";
        return files;
    }
    if (const char* listed = std::getenv("QUELLIX_FAKE_FILES")) {
        std::ifstream in(listed);
        std::getline(in, files.script);
        std::getline(in, files.journal);
    }
    return files;
}

// No path means an empty script with defaults throughout. A path that is given must lead to a JSON
// object: a missing or broken file ends the process with code 6, so a mistake in a test does not
// pass as default behaviour.
json readScript(const std::string& path) {
    if (path.empty())
        return json::object();
    std::ifstream in(path);
    const json script = json::parse(in, nullptr, false);
    if (!script.is_object()) {
        std::cerr << "stand-in core: unreadable script " << path << "\n";
        std::exit(6);
    }
    return script;
}

}  // namespace

// Sets up signal handling, plays the scripted startup, then connects and serves. Wrong arguments
// and a failed connection both end with 2; after that the code comes from run.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: QuellixCore <socket path>\n";
        return 2;
    }
    const Files files = filesOfTheTest();
    const json script = readScript(files.script);
    // Done before the startup delay, so a SIGTERM that arrives during the wait is already noted.
    // Without a journal the handler is installed all the same and the signal has no other effect.
    if (script.value("ignoreSigterm", false)) {
        // Each SIGTERM is noted in the journal and otherwise ignored.
        if (!files.journal.empty())
            gJournalFd =
                ::open(files.journal.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        std::signal(SIGTERM, noteSigterm);
    }
    const json startup = script.value("startup", json::object());
    if (startup.contains("stderr")) {
        std::cerr << startup["stderr"].get<std::string>();
        std::cerr.flush();
    }
    // The wait comes before the connection, so the application sees a core that is slow to start.
    // With an exitCode the process ends after the wait without having connected at all.
    std::this_thread::sleep_for(std::chrono::milliseconds(startup.value("delayMs", 0)));
    if (startup.contains("exitCode"))
        return startup["exitCode"].get<int>();

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", argv[1]);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        std::cerr << "stand-in core: cannot connect to " << argv[1] << ": " << std::strerror(errno)
                  << "\n";
        return 2;
    }
    FakeCore core(fd, script, files.journal);
    return core.run();
}
