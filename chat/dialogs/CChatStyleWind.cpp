/*
 * Edits the list of keyword styles. EditStyles opens the dialog through CDialogHandler, hands it a
 * default style and the records, and sends each message to DoMessage until OK or Cancel; on OK it
 * copies GetStyleList back. fRecords stays in its stored order, while the rows of fList are sorted
 * by CollateNames, so a row finds its record by keyword text through RecordOf, not by index.
 * fShowing is raised around every change the code makes to the list, so the list's selection
 * signal is ignored then. Changes to font, size, face or colour are written straight into the
 * selected row's record.
 */
#include "chat/dialogs/CChatStyleWind.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "chat/core/FontFamilies.h"
#include "chat/core/NameOrder.h"
#include "chat/dialogs/CColorCaption.h"
#include "chat/dialogs/CNavTextColumn.h"
#include "foundation/CRepeater.h"
#include "framework/CDialogHandler.h"
#include "framework/CWindowRegistry.h"
#include "framework/MacRomanText.h"
#include "framework/PaneID.h"

namespace {

// One chooser serves every dialog; while it is empty, AskForColour is used.
CChatStyleWind::ColourChooser& ColourChooserSlot() {
    static CChatStyleWind::ColourChooser chooser;
    return chooser;
}

// Cancelling the colour dialog gives an invalid colour, which leaves `colour` untouched and
// returns false. Otherwise its 16-bit channels are stored, and the font, face and size are kept.
bool AskForColour(QWidget* parent, TextStyle* colour) {
    const QColor chosen = QColorDialog::getColor(CColorCaption::ColourOf(*colour), parent,
                                                 QObject::tr("Keyword Colour"));
    if (!chosen.isValid())
        return false;
    const QRgba64 channels = chosen.rgba64();
    colour->red = channels.red();
    colour->green = channels.green();
    colour->blue = channels.blue();
    return true;
}

// Trims spaces, tabs, CR and LF at both ends only; those inside the keyword stay.
std::string_view TrimSpace(std::string_view text) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && space(text.back()))
        text.remove_suffix(1);
    return text;
}

// The id array's extent of 5 accepts only a four-character literal plus its terminator.
QCheckBox* FaceBox(const QString& title, const char (&id)[5], QWidget* parent) {
    auto* box = new QCheckBox(title, parent);
    SetPaneID(box, FourCC(id));
    return box;
}

}  // namespace

CChatStyleWind::CChatStyleWind(CCommander* superCommander)
    : CDialogBox(superCommander),
      fList(new CNavTextColumn(this)),
      fText(new QLineEdit(this)),
      fFont(new QComboBox(this)),
      fSize(new QComboBox(this)),
      fColour(new QPushButton(this)),
      fBold(FaceBox(tr("&Bold"), "BOLD", this)),
      fItalic(FaceBox(tr("&Italic"), "ITLC", this)),
      fUnderline(FaceBox(tr("&Underline"), "UNDL", this)),
      fSample(new CColorCaption(this)) {
    setWindowTitle(tr("Keyword Styles"));
    SetPaneID(fList, kListMessage);
    SetPaneID(fText, FourCC("TEXT"));
    fText->setMaxLength(int(kKeywordMaxLength));
    SetPaneID(fFont, kFontMessage);
    for (const font_family_t& family : FontFamilies())
        fFont->addItem(tr(family.title), int(family.number));
    SetPaneID(fSize, kSizeMessage);
    // Each size item's data is the size itself, so findData(size) finds its item.
    for (int size = kMinSize; size <= kMaxSize; ++size)
        fSize->addItem(QString::number(size), size);
    SetPaneID(fColour, kColourMessage);
    fList->setAccessibleName(tr("Keywords"));
    SetPaneID(fSample, FourCC("SMPL"));
    // Room for a sample in the largest size, whatever the dialog's font.
    fSample->setMinimumHeight(fSample->fontMetrics().lineSpacing() * 2);

    auto* add = new QPushButton(tr("&Add"), this);
    SetPaneID(add, kAddMessage);
    auto* remove = new QPushButton(tr("&Delete"), this);
    SetPaneID(remove, kDeleteMessage);
    BindButton(add, kAddMessage);
    BindButton(remove, kDeleteMessage);
    BindPopup(fFont, kFontMessage);
    BindPopup(fSize, kSizeMessage);
    for (QCheckBox* box : {fBold, fItalic, fUnderline})
        BindButton(box, kFaceMessage);
    connect(fColour, &QPushButton::clicked, this, [this] { ChooseColour(); });
    connect(fList, &QListWidget::itemSelectionChanged, this, [this] {
        // Selection changes the code makes while fShowing is raised are not broadcast.
        if (!fShowing)
            BroadcastMessage(kListMessage, 0);
    });

    QDialogButtonBox* buttons = MakeOkCancelButtons();

    auto* entry = new QHBoxLayout;
    auto* textCaption = new QLabel(tr("&Keyword:"), this);
    textCaption->setBuddy(fText);
    entry->addWidget(textCaption);
    entry->addWidget(fText, 1);
    entry->addWidget(add);
    entry->addWidget(remove);
    auto* faces = new QHBoxLayout;
    faces->addWidget(fBold);
    faces->addWidget(fItalic);
    faces->addWidget(fUnderline);
    auto* controls = new QFormLayout;
    controls->addRow(tr("&Font"), fFont);
    controls->addRow(tr("Si&ze"), fSize);
    controls->addRow(tr("Co&lour"), fColour);
    controls->addRow(faces);
    controls->addRow(fSample);
    auto* columns = new QHBoxLayout;
    columns->addWidget(fList, 1);
    columns->addLayout(controls);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns, 1);
    layout->addLayout(entry);
    layout->addWidget(buttons);

    ShowStyle(fDefault);
}

void CChatStyleWind::Register(CWindowRegistry& registry) {
    registry.RegisterDialog(kDialogID, [](CCommander* super) { return new CChatStyleWind(super); });
}

void CChatStyleWind::SetColourChooser(ColourChooser chooser) {
    ColourChooserSlot() = std::move(chooser);
}

bool CChatStyleWind::EditStyles(std::vector<keyword_style_t>* records,
                                const TextStyle& defaultStyle, CCommander* superCommander) {
    CWindowRegistry& registry = CWindowRegistry::Resources();
    // The factory is registered in the shared registry only once.
    if (!registry.HasDialog(kDialogID))
        Register(registry);
    return EditStyles(records, defaultStyle, superCommander, registry, CRepeaterLoop::Main());
}

bool CChatStyleWind::EditStyles(std::vector<keyword_style_t>* records,
                                const TextStyle& defaultStyle, CCommander* superCommander,
                                const CWindowRegistry& registry, CRepeaterLoop& repeaters) {
    if (!records)
        return false;
    CDialogHandler handler(kDialogID, superCommander, registry, repeaters);
    auto* dialog = dynamic_cast<CChatStyleWind*>(handler.GetDialog());
    // Without a CChatStyleWind from the registry, there is nothing to run.
    if (!dialog)
        return false;
    // The default is set first, so SetStyleList can show it when the list is empty.
    dialog->SetDefaultStyle(defaultStyle);
    dialog->SetStyleList(*records);
    // Any answer other than OK leaves the caller's records untouched.
    if (handler.RunUntilAnswered([dialog](MessageT message) { dialog->DoMessage(message); }) !=
        kMessageOK)
        return false;
    *records = dialog->GetStyleList();
    return true;
}

void CChatStyleWind::SetDefaultStyle(const TextStyle& style) {
    fDefault = style;
    // Only the font and size are kept from the given style; the default is always plain and black.
    fDefault.face = kFacePlain;
    fDefault.red = fDefault.green = fDefault.blue = 0;
    // While a row is selected, the controls keep showing that row's style and the new default
    // waits.
    if (fList->SelectedRow() < 0)
        ShowStyle(fDefault);
}

void CChatStyleWind::SetStyleList(const std::vector<keyword_style_t>& records) {
    fRecords = records;
    fShowing = true;
    // Raising fShowing stops the clearing of the rows from broadcasting a selection change.
    fList->clear();
    fShowing = false;
    for (const keyword_style_t& record : fRecords)
        InsertRow(KeywordText(record));
    if (fList->RowCount() > 0)
        ShowRow(0);
    else
        ShowStyle(fDefault);
}

void CChatStyleWind::DoMessage(MessageT message) {
    switch (message) {
        case kAddMessage:
            AddKeyword();
            break;
        case kDeleteMessage:
            DeleteKeyword();
            break;
        case kListMessage:
            // Ignored while fShowing is raised, because ShowRow already shows the row it selects.
            if (!fShowing)
                ShowRow(fList->SelectedRow());
            break;
        case kFontMessage:
        case kSizeMessage:
        case kColourMessage:
        case kFaceMessage:
            StoreControls();
            break;
        default:
            break;
    }
}

// Font and size come from the popups' item data, not their indexes, and checking Bold and
// Underline gives face 1 | 4 = 5. The colour comes from fSwatchColour, because the button holds
// only a picture.
TextStyle CChatStyleWind::ControlsStyle() const {
    TextStyle style;
    style.font = int16_t(fFont->currentData().toInt());
    style.size = int16_t(fSize->currentData().toInt());
    style.face =
        uint8_t((fBold->isChecked() ? kFaceBold : 0) | (fItalic->isChecked() ? kFaceItalic : 0) |
                (fUnderline->isChecked() ? kFaceUnderline : 0));
    style.red = fSwatchColour.red;
    style.green = fSwatchColour.green;
    style.blue = fSwatchColour.blue;
    return style;
}

void CChatStyleWind::AddKeyword() {
    const std::string typed = QStringToMacRoman(fText->text());
    // Cut to 255 bytes, the record's keyword limit, after trimming.
    const std::string_view keyword = TrimSpace(typed).substr(0, kKeywordMaxLength);
    if (keyword.empty())
        return;
    const TextStyle style = ControlsStyle();
    // A keyword already present by NamesEqual takes the controls' style and keeps its stored
    // spelling; a new keyword is appended to fRecords.
    if (keyword_style_t* existing = RecordOf(keyword))
        SetStyle(existing, style);
    else
        fRecords.push_back(MakeKeywordStyle(keyword, style));
    // InsertRow returns the existing row or the new one, and ShowRow selects it and shows its
    // record.
    ShowRow(InsertRow(keyword));
    fText->clear();
}

void CChatStyleWind::DeleteKeyword() {
    const int row = fList->SelectedRow();
    if (row < 0)
        return;
    const std::string keyword = fList->RowText(row);
    // Only the first record equal to the row's keyword is removed.
    auto found = std::find_if(fRecords.begin(), fRecords.end(), [&](const keyword_style_t& r) {
        return NamesEqual(KeywordText(r), keyword);
    });
    if (found != fRecords.end())
        fRecords.erase(found);
    // The row is removed and the selection cleared with fShowing raised, so neither change is
    // broadcast.
    fShowing = true;
    fList->RemoveRow(row);
    fList->clearSelection();
    fShowing = false;
    // While records remain, the controls keep the deleted keyword's style until another row is
    // chosen.
    if (fRecords.empty()) {
        fSample->clear();
        ShowStyle(fDefault);
    }
}

void CChatStyleWind::StoreControls() {
    const int row = fList->SelectedRow();
    if (row < 0)
        return;
    // The record is found by the row's text, because fRecords is not in row order.
    keyword_style_t* record = RecordOf(fList->RowText(row));
    if (!record)
        return;
    SetStyle(record, ControlsStyle());
    // ShowRow redraws the sample and puts the controls back in step with what was stored.
    ShowRow(row);
}

void CChatStyleWind::ShowRow(int row) {
    // An empty list or a row of -1 shows nothing.
    if (row < 0 || row >= fList->RowCount())
        return;
    fShowing = true;
    // Selecting with fShowing raised stops the selection signal from asking for this row again.
    fList->SelectRow(row);
    fShowing = false;
    const std::string keyword = fList->RowText(row);
    const keyword_style_t* record = RecordOf(keyword);
    if (!record)
        return;
    fSample->SetCaption(keyword);
    ShowStyle(StyleOf(*record));
}

void CChatStyleWind::ShowStyle(const TextStyle& style) {
    fSample->SetTextStyle(style);
    // For example, font 21 is not an item, so it is mapped through its family "Sans" to number 3,
    // the Sans Serif item. An unknown number maps to "" and then 0, the first item.
    int font = fFont->findData(int(style.font));
    if (font < 0)
        font = fFont->findData(int(FontFamilyNumber(FontFamilyName(style.font))));
    // max keeps the index at 0 when even the mapped number has no item.
    fFont->setCurrentIndex(std::max(font, 0));
    // A stored size outside the popup's range shows as the nearest end of the range, and is saved
    // that way if a control is changed afterwards.
    const int size = std::clamp<int>(style.size, kMinSize, kMaxSize);
    fSize->setCurrentIndex(fSize->findData(size));
    fBold->setChecked(style.face & kFaceBold);
    fItalic->setChecked(style.face & kFaceItalic);
    fUnderline->setChecked(style.face & kFaceUnderline);
    // The colour is kept in fSwatchColour and the button's picture, since no control holds it.
    SetSwatch(style);
}

int CChatStyleWind::InsertRow(std::string_view keyword) {
    int row = 0;
    // A linear scan of the sorted rows: with rows apple and pear, the keyword kiwi stops at pear,
    // so kiwi goes in at row 1.
    for (; row < fList->RowCount(); ++row) {
        const int order = CollateNames(fList->RowText(row), keyword);
        // An equal keyword is not inserted twice; its existing row is returned.
        if (order == 0)
            return row;
        if (order > 0)
            break;
    }
    fShowing = true;
    fList->InsertRow(row, keyword);
    fShowing = false;
    return row;
}

keyword_style_t* CChatStyleWind::RecordOf(std::string_view keyword) {
    // Returns the first match by NamesEqual, where case and accents count. The pointer points into
    // fRecords and becomes invalid once the vector grows or an element is erased.
    for (keyword_style_t& record : fRecords) {
        if (NamesEqual(KeywordText(record), keyword))
            return &record;
    }
    return nullptr;
}

void CChatStyleWind::ChooseColour() {
    // The colour dialog opens on the current swatch colour.
    TextStyle colour = fSwatchColour;
    const ColourChooser& chooser = ColourChooserSlot();
    const bool chosen = chooser ? chooser(this, &colour) : AskForColour(this, &colour);
    if (!chosen)
        return;
    SetSwatch(colour);
    // Reported as kColourMessage, which DoMessage handles with StoreControls, storing the colour
    // into the selected record.
    BroadcastMessage(kColourMessage, 0);
}

void CChatStyleWind::SetSwatch(const TextStyle& colour) {
    fSwatchColour.red = colour.red;
    fSwatchColour.green = colour.green;
    fSwatchColour.blue = colour.blue;
    // A 32 by 16 picture filled with the colour shows it on the button.
    QPixmap swatch(32, 16);
    swatch.fill(CColorCaption::ColourOf(fSwatchColour));
    fColour->setIcon(QIcon(swatch));
    fColour->setIconSize(swatch.size());
    // The swatch is a picture: say the colour in words too.
    const QColor chosen = CColorCaption::ColourOf(fSwatchColour);
    // QColor gives 8-bit channels here, and name() gives the #rrggbb form.
    const QString name = tr("Colour: red %1, green %2, blue %3 (%4)")
                             .arg(chosen.red())
                             .arg(chosen.green())
                             .arg(chosen.blue())
                             .arg(chosen.name());
    fColour->setAccessibleName(name);
    fColour->setToolTip(name);
}
