#pragma once

#include <QString>
#include <string>
#include <string_view>

// Where Mac Roman bytes (the wire's and the stored records' texts) meet Qt's Unicode text.

QString MacRomanToQString(std::string_view macRoman);
// Characters Mac Roman cannot hold become '?'. Text is composed first (NFC), so a letter
// typed with a separate accent still finds its Mac Roman form.
std::string QStringToMacRoman(const QString& text);

// Length-prefixed strings: one length byte, then up to 255 bytes of text.
QString PStringToQString(const unsigned char* pstring);
// Fills `pstring` (256 bytes), cutting the text to 255 bytes.
void QStringToPString(const QString& text, unsigned char* pstring);
