#include "models/update_params.h"

#include "models/record_json.h"

namespace ostrune {

Json UpdateParams::toJson() const {
    return recordToJson(*this);
}

}  // namespace ostrune
