#include "common/script_runner.h"

#include <JavaScriptCore/JavaScript.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "common/async.h"
#include "common/common_print.h"
#include "common/library_text.h"
#include "common/worker_task.h"

// Exported by JavaScriptCore, declared only in its private headers.
extern "C" {
typedef bool (*JSShouldTerminateCallback)(JSContextRef ctx, void* context);
JS_EXPORT void JSContextGroupSetExecutionTimeLimit(JSContextGroupRef group, double limit,
                                                   JSShouldTerminateCallback callback,
                                                   void* context);
}

namespace ostrune {

namespace {

using Json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

struct JsString {
    JSStringRef ref;
    explicit JsString(const char* utf8) : ref(JSStringCreateWithUTF8CString(utf8)) {}
    explicit JsString(const QString& text)
        : ref(JSStringCreateWithCharacters(reinterpret_cast<const JSChar*>(text.utf16()),
                                           static_cast<size_t>(text.size()))) {}
    explicit JsString(JSStringRef adopted) : ref(adopted) {}
    ~JsString() {
        if (ref)
            JSStringRelease(ref);
    }
    JsString(const JsString&) = delete;
    JsString& operator=(const JsString&) = delete;

    std::string utf8() const {
        const size_t max = JSStringGetMaximumUTF8CStringSize(ref);
        std::string out(max, '\0');
        const size_t written = JSStringGetUTF8CString(ref, out.data(), max);
        out.resize(written > 0 ? written - 1 : 0);
        return out;
    }
};

template <LogLevel level>
JSValueRef consoleWrite(JSContextRef ctx, JSObjectRef, JSObjectRef, size_t argc,
                        const JSValueRef argv[], JSValueRef* exception) {
    std::string line;
    for (size_t i = 0; i < argc; ++i) {
        JsString text(JSValueToStringCopy(ctx, argv[i], exception));
        if (!text.ref)
            return nullptr;
        if (i > 0)
            line += ' ';
        line += text.utf8();
    }
    // Off the interface thread this reaches the console only, never the in-app log list.
    commonPrint().log(fromStdString(line), level);
    return JSValueMakeUndefined(ctx);
}

struct Outcome {
    std::optional<Json> value;
    std::string error;
};

// One evaluation: its own context group and context, released at the end.
class Evaluation {
public:
    explicit Evaluation(std::chrono::milliseconds limit)
        : _limit(limit),
          _deadline(Clock::now() + limit),
          _group(JSContextGroupCreate()),
          _ctx(JSGlobalContextCreateInGroup(_group, nullptr)) {}

    ~Evaluation() {
        for (JSValueRef value : _kept)
            JSValueUnprotect(_ctx, value);
        JSGlobalContextRelease(_ctx);
        JSContextGroupRelease(_group);
    }

    Evaluation(const Evaluation&) = delete;
    Evaluation& operator=(const Evaluation&) = delete;

    Json run(const QString& script, Json config) {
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
        arm();
        JSValueRef mainValue =
            JSEvaluateScript(_ctx, JsString("main").ref, nullptr, nullptr, 1, &exception);
        if (!mainValue)
            fail(exception);
        JSObjectRef main =
            JSValueIsObject(_ctx, mainValue) ? JSValueToObject(_ctx, mainValue, nullptr) : nullptr;
        if (!main || !JSObjectIsFunction(_ctx, main))
            throw ScriptError("ERROR: main is not a function");
        keep(main);

        // Handed over as a parsed value: a source literal would turn "__proto__" keys into
        // prototypes instead of properties.
        JSValueRef argument = JSValueMakeFromJSONString(_ctx, JsString(config.dump().c_str()).ref);
        if (!argument)
            throw ScriptError("ERROR: The configuration could not be passed to the script");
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
                const std::string text =
                    JsString(JSValueToStringCopy(_ctx, result, nullptr)).utf8();
                if (text.starts_with("ERROR:"))
                    throw ScriptError(text);
                throw ScriptError(notAMap("a text"));
            }
            case kJSTypeUndefined:
                throw ScriptError(notAMap("undefined"));
            case kJSTypeNull:
                throw ScriptError(notAMap("null"));
            case kJSTypeNumber:
                throw ScriptError(notAMap("a number"));
            case kJSTypeBoolean:
                throw ScriptError(notAMap("a boolean"));
            case kJSTypeSymbol:
                throw ScriptError(notAMap("a symbol"));
            case kJSTypeBigInt:
                throw ScriptError(notAMap("a BigInt"));
            default:
                throw ScriptError(notAMap("a value of another kind"));
        }
    }

private:
    static std::string notAMap(const char* kind) {
        return std::string("ERROR: TypeError: main must return an object, not ") + kind;
    }

    // The watchdog gets what is left of the limit before every entry into the engine, so the
    // limit holds for the evaluation as a whole.
    void arm() {
        const double left = std::chrono::duration<double>(_deadline - Clock::now()).count();
        if (left <= 0)
            throw ScriptError(timeoutText());
        JSContextGroupSetExecutionTimeLimit(_group, left, &Evaluation::onLimit, this);
    }

    static bool onLimit(JSContextRef, void* self) {
        static_cast<Evaluation*>(self)->_timedOut = true;
        return true;
    }

    std::string timeoutText() const {
        const auto ms = _limit.count();
        const std::string amount =
            ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
        return "ERROR: The script did not finish within " + amount + " and was stopped";
    }

    JSValueRef keep(JSValueRef value) {
        if (value) {
            JSValueProtect(_ctx, value);
            _kept.push_back(value);
        }
        return value;
    }

    JSObjectRef objectProperty(JSObjectRef object, const char* name) {
        JSValueRef value = JSObjectGetProperty(_ctx, object, JsString(name).ref, nullptr);
        if (!value || !JSValueIsObject(_ctx, value))
            return nullptr;
        return JSValueToObject(_ctx, value, nullptr);
    }

    void installConsole(JSObjectRef global) {
        JSObjectRef console = JSObjectMake(_ctx, nullptr, nullptr);
        auto add = [&](const char* name, JSObjectCallAsFunctionCallback callback) {
            JsString jsName(name);
            JSObjectSetProperty(_ctx, console, jsName.ref,
                                JSObjectMakeFunctionWithCallback(_ctx, jsName.ref, callback),
                                kJSPropertyAttributeNone, nullptr);
        };
        add("log", &consoleWrite<LogLevel::info>);
        add("warn", &consoleWrite<LogLevel::warning>);
        add("error", &consoleWrite<LogLevel::error>);
        JSObjectSetProperty(_ctx, global, JsString("console").ref, console,
                            kJSPropertyAttributeNone, nullptr);
    }

    // The text form of a value; reading it may run script code, so the watchdog stays armed.
    std::string text(JSValueRef value) {
        arm();
        JsString s(JSValueToStringCopy(_ctx, value, nullptr));
        if (_timedOut)
            throw ScriptError(timeoutText());
        return s.ref ? s.utf8() : std::string("(unprintable)");
    }

    [[noreturn]] void fail(JSValueRef exception) {
        if (_timedOut)
            throw ScriptError(timeoutText());
        if (!exception)
            throw ScriptError("ERROR: unknown error");
        if (!JSValueIsObject(_ctx, exception))
            throw ScriptError("ERROR: " + text(exception));
        keep(exception);
        JSObjectRef error = JSValueToObject(_ctx, exception, nullptr);
        arm();
        JSValueRef message = JSObjectGetProperty(_ctx, error, JsString("message").ref, nullptr);
        JSValueRef stack = JSObjectGetProperty(_ctx, error, JsString("stack").ref, nullptr);
        if (_timedOut)
            throw ScriptError(timeoutText());
        keep(message);
        keep(stack);
        const bool hasMessage = message && !JSValueIsUndefined(_ctx, message);
        const bool hasStack = stack && !JSValueIsUndefined(_ctx, stack);
        throw ScriptError("ERROR: " + text(hasMessage ? message : exception) + " \n  at " +
                          (hasStack ? text(stack) : std::string()));
    }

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

    Json readObject(JSValueRef value, JSValueRef promisePrototype) {
        JSObjectRef object = JSValueToObject(_ctx, value, nullptr);
        if (JSValueIsArray(_ctx, value))
            throw ScriptError(notAMap("an array"));
        if (JSObjectIsFunction(_ctx, object))
            throw ScriptError(notAMap("a function"));
        if (isPromise(object, promisePrototype))
            throw ScriptError("ERROR: main returned a Promise; an async main is not supported");
        JSValueRef exception = nullptr;
        arm();
        JsString json(JSValueCreateJSONString(_ctx, value, 0, &exception));
        if (!json.ref) {
            if (exception || _timedOut)
                fail(exception);
            throw ScriptError(notAMap("a value without a JSON form"));
        }
        Json parsed = Json::parse(json.utf8(), nullptr, /*allow_exceptions=*/false);
        if (parsed.is_discarded())
            throw ScriptError("ERROR: The result of main is not valid JSON");
        if (!parsed.is_object())
            throw ScriptError(notAMap("an object whose JSON form is no map"));
        return parsed;
    }

    std::chrono::milliseconds _limit;
    Clock::time_point _deadline;
    JSContextGroupRef _group;
    JSGlobalContextRef _ctx;
    bool _timedOut = false;
    std::vector<JSValueRef> _kept;
};

Outcome evaluate(const QString& script, Json config, std::chrono::milliseconds limit) {
    try {
        Evaluation evaluation(limit);
        return Outcome{evaluation.run(script, std::move(config)), {}};
    } catch (const ScriptError& e) {
        return Outcome{std::nullopt, e.what()};
    } catch (const std::exception& e) {
        return Outcome{std::nullopt, std::string("ERROR: ") + e.what()};
    }
}

QCoro::Task<Json> evaluateOnWorker(QString script, Json config, std::chrono::milliseconds limit) {
    // A closure built inside a co_await expression is destroyed twice by GCC 12: name the task.
    auto run =
        runOnWorker([script = std::move(script), config = std::move(config), limit]() mutable {
            return evaluate(script, std::move(config), limit);
        });
    Outcome outcome = co_await std::move(run);
    if (!outcome.value)
        throw ScriptError(outcome.error);
    co_return std::move(*outcome.value);
}

}  // namespace

QCoro::Task<Json> handleEvaluate(const QString& script, Json& config,
                                 std::chrono::milliseconds timeLimit) {
    const auto providers = config.find("proxy-providers");
    if (providers == config.end() || providers->is_null())
        config["proxy-providers"] = Json::object();
    return evaluateOnWorker(script, config, timeLimit);
}

}  // namespace ostrune
