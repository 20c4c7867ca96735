#pragma once

#include <QString>
#include <optional>

namespace ostrune {

// The two-letter country code that a node's names point to, or none. Callers pass the group
// name and the node name joined by one blank (or a bare node name). Two-letter keywords ("HK")
// match whole tokens, Latin words ("TOKYO", "HONG KONG") where a token begins, Chinese words
// anywhere; tokens are the runs of A-Z and 0-9 of the upper-cased text. The first row of the
// table with a match wins.
std::optional<QString> inferSmartProxyCountryCode(const QString& text);

}  // namespace ostrune
