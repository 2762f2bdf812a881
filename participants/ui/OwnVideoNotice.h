#pragma once

#include <functional>

class QWidget;

// Said while our own video is the placeholder: peers send video only to those who send
// theirs, with a button leading to a picture or camera. Made hidden; `stacked` puts the
// button under the text (a narrow video window), else beside it. Main thread only.
QWidget* MakeOwnVideoNotice(bool stacked, std::function<void()> choose);
