#include "models/script.h"

#include "models/record_json.h"

namespace ostrune {

Json Script::toJson() const {
    return recordToJson(*this);
}

std::optional<Script> ScriptsExt::get(const QList<Script>& scripts, std::optional<qint64> id) {
    if (!id)
        return std::nullopt;
    for (const Script& script : scripts) {
        if (script.id == *id)
            return script;
    }
    return std::nullopt;
}

}  // namespace ostrune
