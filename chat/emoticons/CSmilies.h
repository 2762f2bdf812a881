#pragma once

#include <QImage>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "chat/core/ChatServices.h"
#include "chat/emoticons/CSmileyCodes.h"

class CSmileySelector;

// The emoticons: codes typed in chat that the display shows as pictures, and the selector
// window that types a code for the user. Bundles are folders holding SmileyTable.plist and
// the pictures it names ("<Filename>.tiff"); the application's is loaded first, then the
// user's, whose codes hide equal ones of the application.
class CSmilies : public IEmoticons {
public:
    // Types a code (Mac Roman) into the chat input.
    using TypeCode = std::function<void(const std::string& code)>;

    // Pictures are kept no larger than this; the display draws them at 16 and the selector
    // at 18 pixels.
    static constexpr int kMaxPictureSize = 64;

    // The application's bundle ("Contents:Resources:Emoticons:") and the user's
    // ($XDG_DATA_HOME/zorvi/Emoticons, not created here).
    static std::string ApplicationFolder();
    static std::string UserFolder();

    // The program's set: the selector window (170) first, then the application's and the
    // user's emoticons. Needs a QApplication.
    static std::unique_ptr<CSmilies> Create(TypeCode typeCode);
    // The same from the given bundle folders, in order.
    static std::unique_ptr<CSmilies> Create(const std::vector<std::string>& folders,
                                            TypeCode typeCode);

    // A set without selector (for the display alone, and tests); see CreateSelector.
    explicit CSmilies(TypeCode typeCode = {});
    ~CSmilies() override;
    CSmilies(const CSmilies&) = delete;
    CSmilies& operator=(const CSmilies&) = delete;

    // Makes the selector window if there is none.
    CSmileySelector* CreateSelector();
    CSmileySelector* GetSelector() const { return fSelector.get(); }

    // Adds a bundle's emoticons: 0, or -1 when it has no readable definition file.
    int LoadBundle(const std::string& folder);

    // IEmoticons
    bool GetEmoticon(const char* text, std::size_t length, std::size_t* codeLength,
                     int* entry) const override;
    void DrawEmoticon(QPainter& painter, const QRect& rect, int entry) const override;

    // Shows the selector at the mouse.
    void ShowSelector();
    // Types the entry's first code into the chat input.
    void SendMessage(int entry);

    int GetCount() const { return static_cast<int>(fRecords.size()); }
    bool HasPicture(int entry) const;
    const QImage* GetPicture(int entry) const;
    std::string GetHelpTag(int entry) const;
    std::string GetFirstCode(int entry) const;
    std::size_t GetLongestCode() const { return fCodes.GetLongestCode(); }

private:
    struct Record {
        bool hasPicture = false;
        std::string pictureFile;
        QImage picture;
        std::string helpTag;  // Mac Roman
        std::string firstCode;
    };

    const Record* RecordAt(int entry) const;

    TypeCode fTypeCode;
    CSmileyCodes fCodes;
    std::vector<Record> fRecords;
    std::unique_ptr<CSmileySelector> fSelector;
};
