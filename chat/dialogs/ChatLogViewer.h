#pragma once

#include <functional>
#include <string>

class QWidget;

// Opens `document` with `application` (empty: the desktop's choice). 0 or -1.
using ChatLogOpener = std::function<int(const char* application, const char* document)>;

// Command 1027: the user picks a chat log in a file chooser that starts in the log folder,
// and `opener` opens it with `viewer` (the log viewer of the preferences; empty: the
// desktop's default for it).
void ViewChatLog(const std::string& viewer, const ChatLogOpener& opener, QWidget* parent = nullptr);

// The file chooser: the chosen path, or "" when the user cancelled.
using ChatLogChooser = std::function<std::string(QWidget* parent, const std::string& folder)>;
// Tests put their own in place; empty restores the real one.
void SetChatLogChooser(ChatLogChooser chooser);
