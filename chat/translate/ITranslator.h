#pragma once

#include <atomic>

#include "chat/translate/TranslateRequest.h"

// Translates one request in place: fills `translated` (the original text when it cannot) and
// `outcome`. Blocks; worker threads only. `cancel`, when it becomes true, ends the run early
// with the original text. Implementations may be called from several threads at once.
class ITranslator {
public:
    virtual ~ITranslator() = default;
    virtual void Translate(translate_request_t& request, const std::atomic<bool>& cancel) = 0;
};
