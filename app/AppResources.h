#pragma once

// Registers the application's dialogs by number in the program's window table: 142 (about
// box), 129 (a reflector's message), 137 (connection progress), 158 (a notice), 152 (a newer
// version), 136 (a reflector's conferences), 150 (an incoming direct call), the directory's 139
// (import), 140 (fetch error) and 147 (fetch notice), and the chat input's 163 (an addressee who
// left).
void RegisterAppWindows();
