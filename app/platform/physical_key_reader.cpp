/*
 * Holds the installed key reader as a bare pointer; its owner must clear it before destroying the
 * reader.
 */
#include "platform/physical_key_reader.h"

namespace ostrune {

namespace {
PhysicalKeyReader* installedReader = nullptr;
}  // namespace

PhysicalKeyReader* physicalKeyReader() {
    return installedReader;
}

void setPhysicalKeyReader(PhysicalKeyReader* reader) {
    installedReader = reader;
}

}  // namespace ostrune
