#pragma once

#include <string>
#include <string_view>

// Chat text is Mac Roman; the translator reads and writes ISO 8859-1. Both directions go byte
// for byte through one table each; a character the other set lacks becomes '?'.
namespace CTranslate {

std::string Mac2ISO_8859(std::string_view macRoman);
std::string IS0_88592Mac(std::string_view latin1);

}  // namespace CTranslate
