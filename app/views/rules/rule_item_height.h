#pragma once

namespace ostrune {

// The one row height of every rule list: a body-large line, a body-medium line and 12, at the
// text scale in force. Read again after the scale changes, so rows never clip.
int ruleItemHeight();

}  // namespace ostrune
