#pragma once

// Opening links and documents, and raising or hiding the application, through the desktop.
// Nothing here goes through a shell: texts from chat or the web never become commands.

// Opens an http or https address in the user's browser. 0 when the desktop took it, -1 when
// the text is no such address, 1 when the desktop could not open it.
int open_url(const char* url);

// Opens the document at `documentPath` with the application file `application` (an
// executable, started directly with the document as its one argument). An empty or missing
// application leaves the choice to the desktop's default for that document. 0, or -1.
int open_app_fs(const char* application, const char* documentPath);

// Brings the application's windows to the front and activates the topmost.
void MakeMeTheFrontProcess();

// Takes the application's windows off the screen (minimised, so the desktop can bring them
// back).
void HideProcess();
