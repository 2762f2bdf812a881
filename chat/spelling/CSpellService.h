#pragma once

#include "chat/core/ChatServices.h"

// The chat input's spelling service over the program's module (SpellCheck.h). Every call
// loads the module first if no call did yet.
class CSpellService : public ISpellService {
public:
    int Check(std::string_view text, std::size_t* offset, std::size_t* length) override;
    std::vector<std::string> Guesses(std::string_view word) override;
    int Ignore(std::string_view word) override;
};
