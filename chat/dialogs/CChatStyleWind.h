#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "chat/core/ChatRecords.h"
#include "foundation/FourCC.h"
#include "framework/CDialogBox.h"

class CColorCaption;
class CNavTextColumn;
class CRepeaterLoop;
class CWindowRegistry;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

// Dialog 146, the keyword-style editor, working on a copy of the table. LIST holds the
// keywords in ascending order, one row each; TEXT takes a new keyword; FONT, SIZE, COLR
// (a colour swatch) and BOLD, ITLC, UNDL show and change the selected keyword's style, which
// SMPL draws.
//
// Adding a keyword that is already in the table keeps its one row and its one record and
// gives that record the style the controls show: adding again restyles it.
class CChatStyleWind : public CDialogBox {
    Q_OBJECT

public:
    static constexpr ResIDT kDialogID = 146;
    static constexpr MessageT kAddMessage = FourCC("KADD");
    static constexpr MessageT kDeleteMessage = FourCC("KDEL");
    static constexpr MessageT kListMessage = FourCC("LIST");
    static constexpr MessageT kFontMessage = FourCC("FONT");
    static constexpr MessageT kSizeMessage = FourCC("SIZE");
    static constexpr MessageT kColourMessage = FourCC("COLR");
    static constexpr MessageT kFaceMessage = FourCC("FACE");
    static constexpr int kMinSize = 6;
    static constexpr int kMaxSize = 24;

    // Asks the user for a colour, starting from `colour`'s; true with the choice in it.
    using ColourChooser = std::function<bool(QWidget* parent, TextStyle* colour)>;

    explicit CChatStyleWind(CCommander* superCommander);

    static void Register(CWindowRegistry& registry);
    // The colour dialog (tests put their own answer in its place); empty restores it.
    static void SetColourChooser(ColourChooser chooser);

    // Runs the dialog on a copy of `records`; on OK `records` becomes the edited table.
    // True on OK. The first form uses the program's table and loop.
    static bool EditStyles(std::vector<keyword_style_t>* records, const TextStyle& defaultStyle,
                           CCommander* superCommander = nullptr);
    static bool EditStyles(std::vector<keyword_style_t>* records, const TextStyle& defaultStyle,
                           CCommander* superCommander, const CWindowRegistry& registry,
                           CRepeaterLoop& repeaters);

    void SetDefaultStyle(const TextStyle& style);
    void SetStyleList(const std::vector<keyword_style_t>& records);
    std::vector<keyword_style_t> GetStyleList() const { return fRecords; }
    void DoMessage(MessageT message);

    // The style the controls show.
    TextStyle ControlsStyle() const;

private:
    void AddKeyword();
    void DeleteKeyword();
    void StoreControls();
    void ShowRow(int row);
    void ShowStyle(const TextStyle& style);
    int InsertRow(std::string_view keyword);
    keyword_style_t* RecordOf(std::string_view keyword);
    void ChooseColour();
    void SetSwatch(const TextStyle& colour);

    std::vector<keyword_style_t> fRecords;
    TextStyle fDefault;
    TextStyle fSwatchColour;
    bool fShowing = false;  // guards the list's selection while a row is being shown

    CNavTextColumn* fList;
    QLineEdit* fText;
    QComboBox* fFont;
    QComboBox* fSize;
    QPushButton* fColour;
    QCheckBox* fBold;
    QCheckBox* fItalic;
    QCheckBox* fUnderline;
    CColorCaption* fSample;
};
