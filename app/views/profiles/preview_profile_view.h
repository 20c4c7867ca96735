#pragma once

#include "models/profile.h"

class QWidget;

namespace ostrune {

class EditorPage;

// The final configuration the set-up would write for the profile, read-only in the code editor.
// The text is asked for after the page's first frame; an answer after the page has gone is
// dropped.
EditorPage* PreviewProfileView(const Profile& profile);

}  // namespace ostrune
