/*
 * Keeps the loaded emoticons: one Record per definition in load order, a code table mapping each
 * code to its record's index, and optionally the selector window with one cell per record. Create
 * makes the selector before loading the bundle folders, so LoadBundle appends a cell as each
 * record arrives. CreateSelector on a set that is already loaded adds cells for the records it
 * finds instead. GetEmoticon and DrawEmoticon serve the chat display, and SendMessage hands an
 * entry's first code to the TypeCode callback. Entries are indexes into fRecords, and every
 * accessor checks the range through RecordAt.
 */
#include "chat/emoticons/CSmilies.h"

#include <QCursor>
#include <QImageReader>
#include <QPainter>
#include <map>

#include "chat/emoticons/CSmileySelector.h"
#include "foundation/AppPaths.h"
#include "foundation/Bundle.h"
#include "foundation/MacRoman.h"

namespace {

// A picture name must stay inside its bundle.
bool IsPlainFileName(const std::string& name) {
    // "Smile" passes, while "", ".", "..", "../x" and "a/b" fail.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// The picture scaled down to at most kMaxPictureSize, or a null image.
QImage ReadPicture(const std::string& path) {
    QImageReader reader(QString::fromStdString(path));
    // The header size is read first so a large picture is decoded straight at its scaled size: a
    // 256×128 file is read as 64×32. When the format reports no size, the full picture is read and
    // scaled afterwards.
    QSize size = reader.size();
    const int limit = CSmilies::kMaxPictureSize;
    if (size.isValid() && (size.width() > limit || size.height() > limit))
        reader.setScaledSize(size.scaled(limit, limit, Qt::KeepAspectRatio));
    QImage picture = reader.read();
    if (picture.isNull())
        return {};
    if (picture.width() > limit || picture.height() > limit)
        picture = picture.scaled(limit, limit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace

std::string CSmilies::ApplicationFolder() {
    // A nonzero result leaves the folder empty, which Create skips.
    std::string folder;
    if (GetFSpFromApp("Contents:Resources:Emoticons", &folder) != 0)
        return {};
    return folder;
}

std::string CSmilies::UserFolder() {
    return AppFolderPath(AppFolder::kEmoticons, false);
}

std::unique_ptr<CSmilies> CSmilies::Create(TypeCode typeCode) {
    return Create({ApplicationFolder(), UserFolder()}, std::move(typeCode));
}

std::unique_ptr<CSmilies> CSmilies::Create(const std::vector<std::string>& folders,
                                           TypeCode typeCode) {
    auto smilies = std::make_unique<CSmilies>(std::move(typeCode));
    // The selector comes first so that each record loaded below also gets its cell.
    smilies->CreateSelector();
    for (const std::string& folder : folders) {
        if (!folder.empty())
            smilies->LoadBundle(folder);
    }
    return smilies;
}

CSmilies::CSmilies(TypeCode typeCode) : fTypeCode(std::move(typeCode)) {}

CSmilies::~CSmilies() = default;

CSmileySelector* CSmilies::CreateSelector() {
    if (!fSelector) {
        fSelector = std::make_unique<CSmileySelector>(*this);
        for (int entry = 0; entry < GetCount(); entry++)
            fSelector->AddEmoticon(entry);
    }
    return fSelector.get();
}

int CSmilies::LoadBundle(const std::string& folder) {
    std::optional<std::vector<SmileyDefinition>> definitions =
        ReadSmileyTable(folder + "/" + kSmileyTableName + "." + kSmileyTableExtension);
    if (!definitions)
        return -1;
    // Several entries may share one picture: read each file once.
    std::map<std::string, QImage> pictures;
    for (const SmileyDefinition& definition : *definitions) {
        Record record;
        // Without a usable file name the record has no picture: its codes stay text, but it still
        // gets a selector cell. The map also keeps failed reads, so a broken file is tried only
        // once.
        if (definition.fileName && IsPlainFileName(MacRomanToUtf8(*definition.fileName))) {
            record.pictureFile =
                folder + "/" + MacRomanToUtf8(*definition.fileName) + "." + kSmileyPictureExtension;
            auto known = pictures.find(record.pictureFile);
            if (known == pictures.end())
                known = pictures.emplace(record.pictureFile, ReadPicture(record.pictureFile)).first;
            record.picture = known->second;
            // A file that is no readable picture counts as missing: its codes stay text.
            record.hasPicture = !record.picture.isNull();
        }
        record.helpTag = definition.name;
        // front() always has a code, because the parser drops every definition without codes.
        record.firstCode = definition.codes.front();
        // The new record's index is the count before it is appended.
        int entry = GetCount();
        fRecords.push_back(std::move(record));
        for (const std::string& code : definition.codes)
            fCodes.Add(code, entry);
        if (fSelector)
            fSelector->AddEmoticon(entry);
    }
    // Returns 0 even when no entry of the table was usable; -1 is only for a missing or unparsable
    // table.
    return 0;
}

bool CSmilies::GetEmoticon(const char* text, std::size_t length, std::size_t* codeLength,
                           int* entry) const {
    if (!text || length == 0)
        return false;
    int found = -1;
    // Finds the longest code the text starts with. Given codes ":-)" and ":-)))" and text
    // ":-)))x", the size is 5; if that entry has no picture the result is false even though ":-)"
    // has one.
    std::size_t size = fCodes.LongestPrefix(text, length, &found);
    // The longest code found decides: without a picture it stays text, and no shorter code
    // is tried in its place.
    if (size == 0 || !HasPicture(found))
        return false;
    if (codeLength)
        *codeLength = size;
    if (entry)
        *entry = found;
    return true;
}

void CSmilies::DrawEmoticon(QPainter& painter, const QRect& rect, int entry) const {
    const QImage* picture = GetPicture(entry);
    if (!picture || rect.isEmpty())
        return;
    // save and restore keep the smooth-scaling hint from leaking into the caller's painter; the
    // picture is stretched to fill rect.
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect, *picture);
    painter.restore();
}

void CSmilies::ShowSelector() {
    if (fSelector)
        fSelector->ShowAt(QCursor::pos());
}

// Out-of-range entries and an empty callback do nothing.
void CSmilies::SendMessage(int entry) {
    const Record* record = RecordAt(entry);
    if (record && fTypeCode)
        fTypeCode(record->firstCode);
}

const CSmilies::Record* CSmilies::RecordAt(int entry) const {
    if (entry < 0 || entry >= GetCount())
        return nullptr;
    return &fRecords[static_cast<std::size_t>(entry)];
}

bool CSmilies::HasPicture(int entry) const {
    const Record* record = RecordAt(entry);
    return record && record->hasPicture;
}

const QImage* CSmilies::GetPicture(int entry) const {
    const Record* record = RecordAt(entry);
    return record && record->hasPicture ? &record->picture : nullptr;
}

std::string CSmilies::GetHelpTag(int entry) const {
    const Record* record = RecordAt(entry);
    return record ? record->helpTag : std::string();
}

std::string CSmilies::GetFirstCode(int entry) const {
    const Record* record = RecordAt(entry);
    return record ? record->firstCode : std::string();
}
