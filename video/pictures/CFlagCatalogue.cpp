/*
 * Lists the shipped flag pictures by region and serves their small renderings, cached in a Cdb.
 * Each record is "size/mtime\n" followed by PNG bytes. Icon uses a record only while its stamp
 * matches the picture file. Otherwise it reads and scales the picture, stores the result back and
 * counts it in fRendered, and the destructor syncs the database.
 */
#include "video/pictures/CFlagCatalogue.h"

#include <fcntl.h>

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <algorithm>

#include "foundation/Bundle.h"
#include "foundation/Cdb.h"

namespace {

constexpr const char* kFlagFolder = "Contents:Resources:Flags:";
constexpr const char* kPictureSuffix = ".png";

std::string FlagFile(const std::string& name) {
    std::string path;
    // A failed lookup gives an empty path, which both callers treat as "no such flag".
    return GetFSpFromApp((kFlagFolder + name).c_str(), &path) == 0 ? path : std::string();
}

// What a stored rendering was made from: the file's size and time.
std::string Stamp(const QFileInfo& file) {
    // For example, a 1234-byte file last modified at epoch millisecond 5000 gives "1234/5000".
    return std::to_string(file.size()) + "/" +
           std::to_string(file.lastModified().toMSecsSinceEpoch());
}

}  // namespace

CFlagCatalogue::CFlagCatalogue(const std::string& databasePath)
    : fDb(CRefHolder<Cdb>::Adopt(new Cdb(databasePath.empty() ? nullptr : databasePath.c_str(),
                                         O_RDWR | O_CREAT, 0600))) {}

CFlagCatalogue::~CFlagCatalogue() {
    if (fDb)
        fDb->Sync();
}

std::vector<CFlagCatalogue::flag_t> CFlagCatalogue::Flags(const std::string& region) const {
    std::vector<flag_t> flags;
    const std::vector<std::string> regions = Regions();
    // An unknown region returns an empty list before any path is built from it.
    if (std::find(regions.begin(), regions.end(), region) == regions.end())
        return flags;
    const std::string folder = FlagFile(region);
    if (folder.empty())
        return flags;
    const QStringList files = QDir(QString::fromStdString(folder))
                                  .entryList({QStringLiteral("*") + kPictureSuffix}, QDir::Files,
                                             QDir::Name | QDir::IgnoreCase);
    for (const QString& file : files)
        flags.push_back({region + ":" + file.toStdString(), QFileInfo(file).completeBaseName()});
    return flags;
}

QImage CFlagCatalogue::Icon(const std::string& name) {
    const std::string path = FlagFile(name);
    const QFileInfo file(QString::fromStdString(path));
    if (path.empty() || !file.isFile())
        return {};
    const std::string stamp = Stamp(file);
    const std::string key = name;
    std::size_t size = 0;
    // A record must be longer than the stamp plus its newline to hold any PNG; a missing or
    // shorter record falls through to rendering.
    if (fDb->GetSize(key.data(), key.size(), &size) == 0 && size > stamp.size() + 1) {
        std::vector<char> stored(size);
        std::size_t length = 0;
        // A stamp that differs means the file has changed since it was stored, so the picture is
        // rendered again and the record overwritten.
        if (fDb->Get(key.data(), key.size(), stored.data(), stored.size(), &length) == 0 &&
            std::string(stored.data(), std::min(length, stamp.size())) == stamp &&
            length > stamp.size() && stored[stamp.size()] == '\n') {
            QImage icon;
            const QByteArray png(stored.data() + stamp.size() + 1,
                                 qsizetype(length - stamp.size() - 1));
            if (icon.loadFromData(png, "PNG"))
                return icon;
        }
    }
    QImageReader reader(file.filePath());
    const QImage picture = reader.read();
    if (picture.isNull())
        return {};
    const QImage icon =
        picture.scaled(kIconWidth, kIconHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    ++fRendered;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // If encoding fails, the icon is still returned but nothing is stored, so the next call
    // renders it again.
    if (icon.save(&buffer, "PNG")) {
        const QByteArray record = QByteArray::fromStdString(stamp + "\n") + png;
        fDb->Put(key.data(), key.size(), record.constData(), std::size_t(record.size()));
    }
    return icon;
}
