#pragma once

// Tells, without building a tree, whether a message of the core is one of the events the
// application may lose when it cannot keep up: a log line or a finished connection.

#include <string_view>

namespace ostrune {

// True for an event envelope ("id" the empty text) whose "data" holds a "type" of "log" or
// "request", of at most 64 KiB. Anything else, unreadable text and keys or values looked at that
// hold an escape included, is false: it must reach the application.
bool isSheddableEvent(std::string_view message);

}  // namespace ostrune
