// Runs one overwrite script in JavaScriptCore, in a process of its own, so that a script that
// loops, takes all memory or brings the engine down ends this process and never the
// application. The application starts it as "<program> <time limit in ms>", writes the request
// to its standard input and reads the answer from its standard output (script_channel.h).

#include <JavaScriptCore/JavaScript.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#if defined(__APPLE__)
#include <mach/mach.h>
#endif

#include "common/script_channel.h"

// Exported by JavaScriptCore, declared only in its private headers.
extern "C" {
// A callback that returns true lets the engine end the running script; false would let it go on.
typedef bool (*JSShouldTerminateCallback)(JSContextRef ctx, void* context);
// The limit is in seconds and may be a fraction, unlike the milliseconds used elsewhere here.
JS_EXPORT void JSContextGroupSetExecutionTimeLimit(JSContextGroupRef group, double limit,
                                                   JSShouldTerminateCallback callback,
                                                   void* context);
}

namespace {

namespace channel = ostrune::script_channel;
using Clock = std::chrono::steady_clock;

// ---- Output ----

void writeOut(const std::string& bytes) {
    // A write to a pipe may take only part of the bytes, so the loop goes on from what is done.
    // Since main ignores SIGPIPE, a closed pipe shows up as a failed write and ends the process
    // here.
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            ::_exit(1);  // the application went away
        done += size_t(n);
    }
}

// Nothing is buffered in the process, so console lines sent before a script is stopped or the
// process ends have already been written.
void send(channel::Kind kind, std::string_view payload) {
    writeOut(channel::frame(kind, payload));
}

// ---- Texts ----

void appendCodePoint(std::string& out, uint32_t c) {
    // The lead byte tells the length and each later byte carries six bits: U+20AC becomes E2 82
    // AC. The caller must pass a valid code point; surrogates are not checked here.
    if (c < 0x80) {
        out.push_back(char(c));
    } else if (c < 0x800) {
        out.push_back(char(0xC0 | (c >> 6)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(char(0xE0 | (c >> 12)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (c >> 18)));
        out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    }
}

// Appends the UTF-8 form of s to out, at most maxBytes of it, never half a character. True when
// all of it fit. Only the part that fits is converted, however long s is.
bool appendUtf8(std::string& out, JSStringRef s, size_t maxBytes) {
    const JSChar* chars = JSStringGetCharactersPtr(s);
    const size_t length = JSStringGetLength(s);
    // Counted from the present size, so text already in out does not use up maxBytes.
    const size_t limit = out.size() + maxBytes;
    for (size_t i = 0; i < length; ++i) {
        uint32_t c = chars[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && chars[i + 1] >= 0xDC00 &&
            chars[i + 1] <= 0xDFFF) {
            // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            // The extra step of i skips the second half.
            c = 0x10000 + ((c - 0xD800) << 10) + (chars[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // Half a pair on its own has no UTF-8 form, so it becomes the replacement character.
            c = 0xFFFD;
        }
        // The size is known before anything is written: with two bytes left, a character of three
        // is left out whole and the result is false.
        const size_t need = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        if (out.size() + need > limit)
            return false;
        appendCodePoint(out, c);
    }
    return true;
}

// UTF-8 (invalid sequences as U+FFFD) to the engine's UTF-16.
std::vector<JSChar> toUtf16(std::string_view in) {
    std::vector<JSChar> out;
    // UTF-16 never needs more units than UTF-8 has bytes (four bytes make two units), so this one
    // reservation is enough.
    out.reserve(in.size());
    size_t i = 0;
    while (i < in.size()) {
        const auto b = static_cast<unsigned char>(in[i]);
        // These defaults stand for a byte that cannot begin a character, such as a stray
        // continuation byte: one U+FFFD, and on by one byte.
        uint32_t c = 0xFFFD;
        size_t n = 1;
        if (b < 0x80) {
            c = b;
        } else if ((b & 0xE0) == 0xC0 || (b & 0xF0) == 0xE0 || (b & 0xF8) == 0xF0) {
            const size_t want = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 4;
            uint32_t v = b & (want == 2 ? 0x1F : want == 3 ? 0x0F : 0x07);
            size_t k = 1;
            for (; k < want && i + k < in.size(); ++k) {
                const auto cont = static_cast<unsigned char>(in[i + k]);
                if ((cont & 0xC0) != 0x80)
                    break;
                v = v << 6 | (cont & 0x3F);
            }
            // The smallest value that needs this many bytes. Longer forms than necessary are
            // refused: C0 80 decodes to 0, below 0x80, and yields U+FFFD.
            const uint32_t least = want == 2 ? 0x80 : want == 3 ? 0x800 : 0x10000;
            if (k == want && v >= least && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF)) {
                c = v;
                n = want;
            } else {
                // Skips only the bytes that belonged to the broken sequence. In E2 82 41 the loop
                // stops at k = 2, so one U+FFFD is written and 41 is still read as "A". k is at
                // least 1, so the outer loop always advances.
                n = k;
            }
        }
        // The reverse of the joining in appendUtf8: 0x1F600 less 0x10000 is 0xF600, which splits
        // into D83D and DE00.
        if (c >= 0x10000) {
            out.push_back(JSChar(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(JSChar(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(JSChar(c));
        }
        i += n;
    }
    return out;
}

// Owns one reference to an engine string and releases it once, which is why copying is forbidden.
// A temporary lives to the end of its full expression, long enough for the engine call it is
// passed to. The adopting constructor takes over the reference of a Create or Copy call and
// accepts null, so callers test ref. The string_view form passes a length, so a zero byte does not
// end the text.
struct JsString {
    JSStringRef ref;
    explicit JsString(const char* ascii) : ref(JSStringCreateWithUTF8CString(ascii)) {}
    explicit JsString(std::string_view utf8) {
        const std::vector<JSChar> chars = toUtf16(utf8);
        ref = JSStringCreateWithCharacters(chars.data(), chars.size());
    }
    explicit JsString(JSStringRef adopted) : ref(adopted) {}
    ~JsString() {
        if (ref)
            JSStringRelease(ref);
    }
    JsString(const JsString&) = delete;
    JsString& operator=(const JsString&) = delete;
};

// Carries the finished text of the failure message; main catches it and sends it as it stands,
// apart from the length cut.
class ScriptFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// ---- Console ----

uint32_t gConsoleLeft = channel::kMaxConsoleBytes;

// One callback is made per message kind. The arguments are joined with spaces, as in a usual
// console, into one message. If an argument cannot be converted, the exception filled in by the
// engine goes back to the script.
template <channel::Kind kind>
JSValueRef consoleWrite(JSContextRef ctx, JSObjectRef, JSObjectRef, size_t argc,
                        const JSValueRef argv[], JSValueRef* exception) {
    // Once the budget is used up, calls return before converting anything, so a script that logs
    // in a loop costs no more output.
    if (gConsoleLeft == 0)
        return JSValueMakeUndefined(ctx);
    std::string line;
    bool whole = true;
    for (size_t i = 0; i < argc && whole; ++i) {
        JsString text(JSValueToStringCopy(ctx, argv[i], exception));
        if (!text.ref)
            return nullptr;
        if (i > 0)
            line.push_back(' ');
        // The comparison comes first because the added space can push the line past its limit, and
        // the unsigned subtraction would then wrap to a huge allowance.
        whole = line.size() < channel::kMaxConsoleLineBytes &&
                appendUtf8(line, text.ref, channel::kMaxConsoleLineBytes - line.size());
    }
    // The mark comes on top of the line limit, and it does count against the total below.
    if (!whole)
        line += " [cut]";
    // A line that exceeds what is left is dropped whole. One warning takes its place, and the zero
    // budget silences later calls.
    if (line.size() > gConsoleLeft) {
        gConsoleLeft = 0;
        send(channel::Kind::warn, "console output stopped: more than " +
                                      std::to_string(channel::kMaxConsoleBytes) +
                                      " bytes were written");
        return JSValueMakeUndefined(ctx);
    }
    gConsoleLeft -= uint32_t(line.size());
    send(kind, line);
    return JSValueMakeUndefined(ctx);
}

// ---- One evaluation ----

std::string notAMap(const char* kind) {
    return std::string("ERROR: TypeError: main must return an object, not ") + kind;
}

// Holds the engine for a single script. start() must come before run(), which evaluates the
// script, looks up main, calls it and turns its result into JSON, with arm() ahead of each step
// that may run script code. Every failure leaves as a ScriptFailure. Values used across such steps
// go through keep(), so that the garbage collector leaves them alone.
class Evaluation {
public:
    explicit Evaluation(std::chrono::milliseconds limit)
        : _limit(limit),
          _group(JSContextGroupCreate()),
          _ctx(JSGlobalContextCreateInGroup(_group, nullptr)) {}

    // The process ends after the answer; nothing here is released.
    Evaluation(const Evaluation&) = delete;
    Evaluation& operator=(const Evaluation&) = delete;

    // The limit counts from here, once the request is read and the engine is up.
    void start() { _deadline = Clock::now() + _limit; }

    // The JSON text of the map that main returns.
    std::string run(std::string_view script, std::string_view config) {
        JSObjectRef global = JSContextGetGlobalObject(_ctx);
        installConsole(global);
        // Taken before the script can replace the global Promise.
        JSValueRef promisePrototype = nullptr;
        if (JSObjectRef promise = objectProperty(global, "Promise"))
            promisePrototype = keep(objectProperty(promise, "prototype"));

        JSValueRef exception = nullptr;
        arm();
        if (!JSEvaluateScript(_ctx, JsString(script).ref, nullptr, nullptr, 1, &exception))
            fail(exception);
        // main is evaluated as an expression rather than read from the global object, because a
        // top-level "const main = ..." is no property of that object. A script that never defines
        // it gets the engine's own error through fail().
        arm();
        JSValueRef mainValue =
            JSEvaluateScript(_ctx, JsString("main").ref, nullptr, nullptr, 1, &exception);
        if (!mainValue)
            fail(exception);
        JSObjectRef main =
            JSValueIsObject(_ctx, mainValue) ? JSValueToObject(_ctx, mainValue, nullptr) : nullptr;
        if (!main || !JSObjectIsFunction(_ctx, main))
            throw ScriptFailure("ERROR: main is not a function");
        // The script may assign something else to its global main while it runs; this keeps the
        // function found here alive.
        keep(main);

        // Handed over as a parsed value: a source literal would turn "__proto__" keys into
        // prototypes instead of properties.
        JSValueRef argument = JSValueMakeFromJSONString(_ctx, JsString(config).ref);
        // Null means that the text was not valid JSON.
        if (!argument)
            throw ScriptFailure("ERROR: The configuration could not be passed to the script");
        keep(argument);
        arm();
        JSValueRef result = JSObjectCallAsFunction(_ctx, main, nullptr, 1, &argument, &exception);
        if (!result)
            fail(exception);
        keep(result);

        // Only a map is a configuration; anything else, a forgotten return included, fails
        // rather than passing the configuration on untouched.
        switch (JSValueGetType(_ctx, result)) {
            case kJSTypeObject:
                return readObject(result, promisePrototype);
            case kJSTypeString: {
                const std::string text = this->text(result);
                // A script can report its own failure: a returned "ERROR: no nodes" is passed on
                // word for word, while "abc" only gives the message about a text.
                if (text.starts_with("ERROR:"))
                    throw ScriptFailure(text);
                throw ScriptFailure(notAMap("a text"));
            }
            case kJSTypeUndefined:
                throw ScriptFailure(notAMap("undefined"));
            case kJSTypeNull:
                throw ScriptFailure(notAMap("null"));
            case kJSTypeNumber:
                throw ScriptFailure(notAMap("a number"));
            case kJSTypeBoolean:
                throw ScriptFailure(notAMap("a boolean"));
            case kJSTypeSymbol:
                throw ScriptFailure(notAMap("a symbol"));
            case kJSTypeBigInt:
                throw ScriptFailure(notAMap("a BigInt"));
            default:
                throw ScriptFailure(notAMap("a value of another kind"));
        }
    }

private:
    // The watchdog gets what is left of the limit before every entry into the engine, so the
    // limit holds for the evaluation as a whole.
    void arm() {
        // With a limit of 10 s and 4 s already used, the next entry gets 6 s.
        const double left = std::chrono::duration<double>(_deadline - Clock::now()).count();
        // With no time left the engine is not entered at all, and the failure reads the same as
        // one raised by the watchdog.
        if (left <= 0)
            throw ScriptFailure(timeoutText());
        JSContextGroupSetExecutionTimeLimit(_group, left, &Evaluation::onLimit, this);
    }

    // The flag is how the other methods tell a stopped script from one that threw, since both come
    // back as a failed call.
    static bool onLimit(JSContextRef, void* self) {
        static_cast<Evaluation*>(self)->_timedOut = true;
        return true;
    }

    std::string timeoutText() const { return channel::timeLimitText(_limit.count()); }

    // Null passes through, so results can be wrapped without a check. The protection is never
    // undone, as the process ends after the answer.
    JSValueRef keep(JSValueRef value) {
        if (value)
            JSValueProtect(_ctx, value);
        return value;
    }

    // A missing property, one that is no object and one whose getter throws all count as null
    // here.
    JSObjectRef objectProperty(JSObjectRef object, const char* name) {
        JSValueRef value = JSObjectGetProperty(_ctx, object, JsString(name).ref, nullptr);
        if (!value || !JSValueIsObject(_ctx, value))
            return nullptr;
        return JSValueToObject(_ctx, value, nullptr);
    }

    // Puts a new object in place of any console the engine has. Scripts find just these three
    // functions on it; another, such as console.info, is undefined.
    void installConsole(JSObjectRef global) {
        JSObjectRef console = JSObjectMake(_ctx, nullptr, nullptr);
        auto add = [&](const char* name, JSObjectCallAsFunctionCallback callback) {
            JsString jsName(name);
            JSObjectSetProperty(_ctx, console, jsName.ref,
                                JSObjectMakeFunctionWithCallback(_ctx, jsName.ref, callback),
                                kJSPropertyAttributeNone, nullptr);
        };
        add("log", &consoleWrite<channel::Kind::log>);
        add("warn", &consoleWrite<channel::Kind::warn>);
        add("error", &consoleWrite<channel::Kind::error>);
        JSObjectSetProperty(_ctx, global, JsString("console").ref, console,
                            kJSPropertyAttributeNone, nullptr);
    }

    // The text form of a value, cut at maxBytes; reading it may run script code, so the
    // watchdog stays armed.
    std::string text(JSValueRef value, size_t maxBytes = channel::kMaxErrorBytes) {
        arm();
        JsString s(JSValueToStringCopy(_ctx, value, nullptr));
        // Tested before the null check, because a stopped conversion gives no string either and
        // would otherwise pass for an unprintable value.
        if (_timedOut)
            throw ScriptFailure(timeoutText());
        // The conversion itself threw, as it does for a symbol or an object whose toString throws.
        if (!s.ref)
            return "(unprintable)";
        std::string out;
        appendUtf8(out, s.ref, maxBytes);
        return out;
    }

    [[noreturn]] void fail(JSValueRef exception) {
        // A timeout goes first, so that the engine's termination is not reported as an error
        // thrown by the script.
        if (_timedOut)
            throw ScriptFailure(timeoutText());
        if (!exception)
            throw ScriptFailure("ERROR: unknown error");
        // Scripts may throw anything: throw "x" becomes "ERROR: x", with no stack to add.
        if (!JSValueIsObject(_ctx, exception))
            throw ScriptFailure("ERROR: " + text(exception));
        keep(exception);
        JSObjectRef error = JSValueToObject(_ctx, exception, nullptr);
        // message and stack may be getters written in the script, so reading them needs the
        // watchdog, and the flag is tested again afterwards.
        arm();
        JSValueRef message = JSObjectGetProperty(_ctx, error, JsString("message").ref, nullptr);
        JSValueRef stack = JSObjectGetProperty(_ctx, error, JsString("stack").ref, nullptr);
        if (_timedOut)
            throw ScriptFailure(timeoutText());
        keep(message);
        keep(stack);
        const bool hasMessage = message && !JSValueIsUndefined(_ctx, message);
        const bool hasStack = stack && !JSValueIsUndefined(_ctx, stack);
        const std::string_view prefix = "ERROR: ";
        const std::string_view between = " \n  at ";
        std::string out(prefix);
        // Prefix and separator take 7 bytes each, so the message gets the limit less 14 and the
        // separator still fits after the longest one. Without a message the thrown object itself
        // is converted.
        out += text(hasMessage ? message : exception,
                    channel::kMaxErrorBytes - prefix.size() - between.size());
        out += between;
        // The stack gets only the room that the message left, and none if the text is already
        // full.
        if (hasStack && out.size() < channel::kMaxErrorBytes)
            out += text(stack, channel::kMaxErrorBytes - out.size());
        throw ScriptFailure(out);
    }

    // Walks the whole prototype chain, so an instance of a class derived from Promise is found
    // too. It compares with the prototype saved before the script ran; if there was none, nothing
    // counts as a promise.
    bool isPromise(JSObjectRef object, JSValueRef promisePrototype) {
        if (!promisePrototype)
            return false;
        JSValueRef proto = JSObjectGetPrototype(_ctx, object);
        while (proto && JSValueIsObject(_ctx, proto)) {
            if (JSValueIsStrictEqual(_ctx, proto, promisePrototype))
                return true;
            proto = JSObjectGetPrototype(_ctx, JSValueToObject(_ctx, proto, nullptr));
        }
        return false;
    }

    // Arrays, functions and promises are objects to the engine and reach this point, so each is
    // refused by name before the JSON step.
    std::string readObject(JSValueRef value, JSValueRef promisePrototype) {
        JSObjectRef object = JSValueToObject(_ctx, value, nullptr);
        if (JSValueIsArray(_ctx, value))
            throw ScriptFailure(notAMap("an array"));
        if (JSObjectIsFunction(_ctx, object))
            throw ScriptFailure(notAMap("a function"));
        if (isPromise(object, promisePrototype))
            throw ScriptFailure("ERROR: main returned a Promise; an async main is not supported");
        JSValueRef exception = nullptr;
        // Making the JSON can call toJSON methods and getters of the script, so this step counts
        // against the time limit like the others.
        arm();
        JsString json(JSValueCreateJSONString(_ctx, value, 0, &exception));
        // Null without an exception means a value that JSON leaves out, for example when toJSON
        // returns undefined.
        if (!json.ref) {
            if (exception || _timedOut)
                fail(exception);
            throw ScriptFailure(notAMap("a value without a JSON form"));
        }
        // Every UTF-16 unit takes at least one byte in UTF-8.
        std::string out;
        if (JSStringGetLength(json.ref) > channel::kMaxResultBytes ||
            !appendUtf8(out, json.ref, channel::kMaxResultBytes)) {
            throw ScriptFailure("ERROR: The result of main is larger than " +
                                std::to_string(channel::kMaxResultBytes) + " bytes");
        }
        // An object may still turn into something other than a map: a Date becomes a quoted text,
        // and toJSON may return a number or an array.
        if (out.empty() || out.front() != '{')
            throw ScriptFailure(notAMap("an object whose JSON form is no map"));
        return out;
    }

    std::chrono::milliseconds _limit;
    // Until start() moves it, the deadline has already passed, so arm() would throw at once.
    Clock::time_point _deadline = Clock::now();
    // Declared before the context, which is created inside this group; members are initialised in
    // this order.
    JSContextGroupRef _group;
    JSGlobalContextRef _ctx;
    // Set by onLimit while an engine call is running and never cleared: after one timeout the
    // evaluation is over.
    bool _timedOut = false;
};

// ---- Request ----

bool readExactly(char* out, size_t size) {
    // A pipe may deliver a part in several pieces, so reading goes on until size bytes are there.
    // End of input before that, or an error, gives false.
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(STDIN_FILENO, out + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

bool readPart(std::string& out) {
    char header[4];
    if (!readExactly(header, 4))
        return false;
    const uint32_t size = channel::readLength(header);
    // The length is checked before the buffer is sized, so a wrong header cannot cause a huge
    // allocation. A length of zero is valid and gives an empty part.
    if (size > channel::kMaxRequestPartBytes)
        return false;
    out.resize(size);
    return readExactly(out.data(), size);
}

// ---- Memory ----

size_t residentBytes() {
#if defined(__linux__)
    // The first two numbers are the total and the resident size, both in pages.
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0;
    size_t resident = 0;
    statm >> pages >> resident;
    return resident * size_t(::sysconf(_SC_PAGESIZE));
#elif defined(__APPLE__)
    mach_task_basic_info_data_t info{};
    mach_msg_type_number_t count = MACH_TASK_BASIC_INFO_COUNT;
    if (task_info(mach_task_self(), MACH_TASK_BASIC_INFO, reinterpret_cast<task_info_t>(&info),
                  &count) != KERN_SUCCESS)
        return 0;
    return size_t(info.resident_size);
#else
    return 0;
#endif
}

// Two bounds, set once the engine has made its own large reservations: a thread ends the
// process once the memory in use grows past the limit, which also covers what the engine
// allocates inside its reservations; and, as a backstop for growth faster than the thread
// looks, new mappings beyond twice the limit fail (where the system enforces that).
void limitMemory() {
    // The shift by 20 turns MiB into bytes: 512 would become 536,870,912.
    const size_t limit = size_t(channel::kMemoryLimitMiB) << 20;
#if defined(__linux__)
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0;
    statm >> pages;
    // The present address space is added because the engine has already reserved much of it; a cap
    // of twice the limit alone could lie below what is mapped.
    const rlim_t cap = rlim_t(pages * size_t(::sysconf(_SC_PAGESIZE)) + 2 * limit);
    const rlimit rl{cap, cap};
    ::setrlimit(RLIMIT_AS, &rl);
#endif
    // What the engine itself uses at this point is not charged to the script.
    const size_t ceiling = residentBytes() + limit;
    std::thread([ceiling] {
        for (;;) {
            // _exit works from this thread even while the main one is deep inside the engine, and
            // the exit code tells the application the reason.
            if (residentBytes() > ceiling)
                ::_exit(channel::kExitOutOfMemory);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }).detach();
}

}  // namespace

int main(int argc, char** argv) {
    // Before the engine reads its options: a loop in WebAssembly cannot be stopped.
    ::setenv("JSC_useWasm", "false", 1);
    // Without this, writing after the application has closed the pipe would kill the process by
    // signal before writeOut could see the error.
    std::signal(SIGPIPE, SIG_IGN);
    long long limitMs = 10000;
    if (argc > 1)
        limitMs = std::atoll(argv[1]);
    // atoll gives 0 for text that is no number, so such an argument is refused here together with
    // zero and negative limits.
    if (limitMs <= 0)
        return channel::kExitBadRequest;

    std::string script;
    std::string config;
    // The order is fixed: first the script, then the configuration.
    if (!readPart(script) || !readPart(config))
        ::_exit(channel::kExitBadRequest);

    // The engine is created first so that its own reservations count as the baseline of
    // limitMemory, and start() comes last so that neither step uses up the script's time.
    Evaluation evaluation{std::chrono::milliseconds(limitMs)};
    limitMemory();
    evaluation.start();
    try {
        const std::string result = evaluation.run(script, config);
        send(channel::Kind::result, result);
    } catch (const ScriptFailure& failure) {
        const std::string_view text = failure.what();
        // The cut is needed because a thrown plain value has "ERROR: " put before a text that may
        // already fill the limit.
        send(channel::Kind::failure, text.substr(0, channel::kMaxErrorBytes));
    } catch (const std::exception& error) {
        std::string text = std::string("ERROR: ") + error.what();
        text.resize(std::min<size_t>(text.size(), channel::kMaxErrorBytes));
        send(channel::Kind::failure, text);
    }
    // Tearing the engine down only costs time.
    ::_exit(0);
}
