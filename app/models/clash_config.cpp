/*
 * Reads the core's parsed configuration through the field list, with two codecs for fields whose
 * JSON shape differs from the record's. One parses rule lines into objects, the other reduces
 * keyed objects to their names.
 */
#include "models/clash_config.h"

#include <exception>

#include "models/record_json.h"

namespace ostrune {

// "rules": rule lines in, rule objects out.
struct RuleLinesCodec {
    static QList<Rule> read(const Json& json) {
        if (!json.is_array())
            detail::throwTypeError("an array", json);
        QList<Rule> rules;
        rules.reserve(static_cast<qsizetype>(json.size()));
        for (std::size_t i = 0; i < json.size(); ++i) {
            try {
                const QString line = JsonAdapter<QString>::read(json[i]);
                try {
                    rules.append(Rule::parse(line));
                } catch (const std::invalid_argument& error) {
                    // Thrown inside the outer try on purpose: the handler below then adds the
                    // index to parse failures and type errors alike, and callers see a single
                    // exception type.
                    throw JsonReadError(QString::fromUtf8(error.what()));
                }
            } catch (JsonReadError& error) {
                // Changes the exception in place and rethrows that same object, so a bad third
                // line is reported with index 2.
                error.prependIndex(static_cast<qsizetype>(i));
                throw;
            }
        }
        return rules;
    }
    static Json write(const QList<Rule>& rules) { return writeJson(rules); }
};

// Providers and sub-rules come as objects keyed by name; only the names are kept, in order.
struct NameListCodec {
    static QList<QString> read(const Json& json) {
        if (!json.is_object())
            detail::throwTypeError("an object", json);
        QList<QString> names;
        names.reserve(static_cast<qsizetype>(json.size()));
        for (auto it = json.begin(); it != json.end(); ++it)
            names.append(fromStdString(it.key()));
        return names;
    }
};

Json ClashConfig::toJson() const {
    return recordToJson(*this);
}

ClashConfig ClashConfig::fromJson(const Json& json) {
    return recordFromJson<ClashConfig>(json);
}

}  // namespace ostrune
