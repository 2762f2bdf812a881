#pragma once

#include <QImage>
#include <QString>
#include <string>
#include <vector>

#include "foundation/CRefHolder.h"

class Cdb;

// The country flags that ship with the program ("Contents:Resources:Flags:", one folder per
// region: World, USA, Canada) and their small renderings for choosers, kept in the database
// file flags.db so that the pictures are read and scaled once. A rendering is stored under
// the flag's name with the picture file's size and time, and made again when they change.
// Main thread only.
class CFlagCatalogue {
public:
    static constexpr int kIconWidth = 32;
    static constexpr int kIconHeight = 16;

    struct flag_t {
        std::string name;     // "World:France.png", as the preference stores it
        QString description;  // "France"
    };

    // `databasePath` empty keeps the renderings in memory only.
    explicit CFlagCatalogue(const std::string& databasePath);
    ~CFlagCatalogue();

    static std::vector<std::string> Regions() { return {"World", "USA", "Canada"}; }
    // The flags of `region` in name order.
    std::vector<flag_t> Flags(const std::string& region) const;
    // The small rendering of `name`; a null image when the picture cannot be read.
    QImage Icon(const std::string& name);
    // Renderings made (not taken from the database) since this catalogue was opened.
    int GetRendered() const { return fRendered; }

private:
    CRefHolder<Cdb> fDb;
    int fRendered = 0;
};
