#include "chat/core/NameOrder.h"

#include <QCollator>
#include <QLocale>
#include <QString>

#include "foundation/MacRoman.h"

namespace {

QString FromMacRoman(std::string_view text) {
    return QString::fromStdString(MacRomanToUtf8(text));
}

const QCollator& Collator() {
    // One per thread: a collator is not safe to share between threads.
    thread_local const QCollator collator = [] {
        QCollator made{QLocale()};
        made.setCaseSensitivity(Qt::CaseSensitive);
        made.setNumericMode(false);
        return made;
    }();
    return collator;
}

}  // namespace

int CollateNames(std::string_view a, std::string_view b) {
    return Collator().compare(FromMacRoman(a), FromMacRoman(b));
}
