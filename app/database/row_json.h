#pragma once

// The database layer's JSON form of row records: field names as keys, date-times as
// milliseconds since the epoch, enumerations by their declared names, everything else as the
// record runtime writes it. RowJson<T> is the field codec; it is defined where the rows' JSON
// readers and writers are (rows.cpp).

namespace ostrune {

template <class T>
struct RowJson;

}  // namespace ostrune
