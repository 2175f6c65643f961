#pragma once

#include <optional>

// JUCE runs the Linux web view in a child process. A JUCE application (a test or benchmark binary
// counts as one) starts it by running its own executable again with "--juce-gtkwebkitfork-child".
// The binary's main calls this first: given that argument it runs the web view and returns its
// exit code, otherwise it returns nothing and main goes on.
//
// The child ends with its parent (a test killed by a timeout would otherwise leave it spinning),
// unless VELMO_WEBVIEW_OUTLIVES_PARENT is set, so that a test can see JUCE's own handling of a
// parent that is gone. With VELMO_WEBVIEW_NEVER_ANSWERS set it never starts the web view nor
// reads its channel: a web view that never answers. Sanitizer builds check no leaks in it: its
// allocations are WebKit's.
std::optional<int> runAsWebViewChild (int argc, char** argv);
