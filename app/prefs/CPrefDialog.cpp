/*
 * Builds the preferences dialog and moves values between it and a preferences_t block. Check boxes
 * and number fields come from two tables that give each one an ID, a title, a section and a byte
 * offset into the block. Every widget is found again by its objectName, so SetAllFields,
 * GetAllFields and the button handlers share no pointers to it. The flag and log-viewer choosers
 * sit in process-wide slots that any caller can replace. The flag's name and description live in
 * the two members ShowFlag sets, and GetAllFields writes them back from there.
 */
#include "app/prefs/CPrefDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstring>

#include "foundation/Bundle.h"
#include "foundation/MacRoman.h"
#include "framework/CWindowRegistry.h"
#include "settings/CPrefBlock.h"
#include "settings/CPreferences.h"

namespace {

// A function-local static, so it is made on first use and shared by every dialog; until
// SetFlagChooser fills it, ChooseFlag does nothing.
CPrefDialog::FlagChooser& FlagChooserSlot() {
    static CPrefDialog::FlagChooser chooser;
    return chooser;
}

// While this is empty, ChooseLogViewer falls back to ChooseApplicationFile.
CPrefDialog::FileChooser& LogViewerChooserSlot() {
    static CPrefDialog::FileChooser chooser;
    return chooser;
}

// Applications live in the system's program folder on this platform.
bool ChooseApplicationFile(QWidget* parent, std::string* path) {
    // An empty result means the user cancelled, so `path` stays untouched and the caller keeps the
    // old viewer.
    QString chosen = QFileDialog::getOpenFileName(parent, QObject::tr("Choose a Log Viewer"),
                                                  QStringLiteral("/usr/bin"));
    if (chosen.isEmpty())
        return false;
    *path = chosen.toStdString();
    return true;
}

// The banner and the flag description are stored as Mac Roman bytes, so they are turned into UTF-8
// before they become a QString.
QString FromMacRoman(const char* text) {
    return QString::fromStdString(MacRomanToUtf8(text));
}

// Zeroes the whole buffer and then copies at most size - 1 bytes, so the result always ends in a
// NUL; for example size 4 with "abcdef" leaves "abc\0".
void CopyText(char* target, std::size_t size, const std::string& text) {
    std::memset(target, 0, size);
    std::memcpy(target, text.data(), std::min(text.size(), size - 1));
}

// findChild searches all descendants by objectName; callers use the result directly, so every ID
// passed here must have been set on a widget in the constructor.
template <typename T>
T* Find(const QWidget* dialog, const char* id) {
    return dialog->findChild<T*>(QString::fromLatin1(id));
}

// The sections the dialog is laid out in, so a newcomer finds a setting by what it is about.
enum class group_t { kIdentity, kNetwork, kVideo, kChat, kGeneral };

// `offset` is where the one-byte flag sits in preferences_t, and `id` becomes the box's
// objectName.
struct check_t {
    const char* id;
    const char* title;
    std::size_t offset;
    group_t group;
};

// Within a section, the rows appear in the order of this table.
const check_t kChecks[] = {
    {"COPN", "Open new participants' video at once", offsetof(preferences_t, clientAutoOpen),
     group_t::kVideo},
    {"IPAD", "Repair address mismatch", offsetof(preferences_t, fixAddrMatch), group_t::kNetwork},
    {"RTPE", "Use RTP", offsetof(preferences_t, useRTP), group_t::kNetwork},
    {"LSTN", "Accept direct connections", offsetof(preferences_t, enableListener),
     group_t::kNetwork},
    {"LFPS", "Show local frame rate", offsetof(preferences_t, showLocalFrameRate), group_t::kVideo},
    {"QTIM", "Use the platform video path", offsetof(preferences_t, useQuicktimeVid),
     group_t::kVideo},
    {"AUTO", "Filter newcomers' chat", offsetof(preferences_t, autoFilterChat), group_t::kChat},
    {"VERS", "Check for a newer version", offsetof(preferences_t, updateCheck), group_t::kGeneral},
    {"CLOG", "Log chat", offsetof(preferences_t, logChat), group_t::kChat},
    {"VIDB", "Show banner text on my video", offsetof(preferences_t, useVideoBanner),
     group_t::kIdentity},
    {"BOSS", "Escape hides Zorvi", offsetof(preferences_t, escHidesZorvi), group_t::kGeneral},
    {"TYPE", "Show typing indicator", offsetof(preferences_t, typingIndicator), group_t::kChat},
    {"CNTR", "Show country flag on my video", offsetof(preferences_t, showFlag),
     group_t::kIdentity},
};

// `offset` points at an int32_t member of preferences_t, which NumberIn reads and writes.
struct number_t {
    const char* id;
    const char* title;
    std::size_t offset;
    group_t group;
};

// The titles only state the ranges; of these, GetAllFields enforces only MAXF and CheckPacketSize
// only PKSZ.
const number_t kNumbers[] = {
    {"CHTM", "Chat marker every (minutes, 0 = off)", offsetof(preferences_t, chatMarker),
     group_t::kChat},
    {"CTTL", "Participant time-out (s)", offsetof(preferences_t, clientTTL), group_t::kNetwork},
    {"SESS", "Session time-out (s)", offsetof(preferences_t, sessionTimeout), group_t::kNetwork},
    {"MAXF", "Maximum frame rate (1 to 256)", offsetof(preferences_t, maxFrameRate),
     group_t::kVideo},
    {"CQIT", "Connection time-out (s)", offsetof(preferences_t, connTimeout), group_t::kNetwork},
    {"MOTD", "Message of the day time-out (s)", offsetof(preferences_t, motdTimeout),
     group_t::kChat},
    {"PKSZ", "Maximum packet size (400 to 1500)", offsetof(preferences_t, maxPacketSize),
     group_t::kNetwork},
};

// The offset must name an int32_t member, or this reads the wrong bytes.
int32_t& NumberIn(preferences_t* block, std::size_t offset) {
    return *reinterpret_cast<int32_t*>(reinterpret_cast<char*>(block) + offset);
}

// Check boxes store exactly 0 or 1 in this byte; any nonzero value reads back as checked.
uint8_t& ByteIn(preferences_t* block, std::size_t offset) {
    return *(reinterpret_cast<uint8_t*>(block) + offset);
}

}  // namespace

// Replaces the chooser for every later dialog; an empty function makes the Flag button do nothing
// again.
void CPrefDialog::SetFlagChooser(FlagChooser chooser) {
    FlagChooserSlot() = std::move(chooser);
}

// An empty function brings back the file dialog under the program folder.
void CPrefDialog::SetLogViewerChooser(FileChooser chooser) {
    LogViewerChooserSlot() = std::move(chooser);
}

// The registry builds the dialog on demand through this factory and passes it the commander that
// will receive its messages.
void CPrefDialog::Register(CWindowRegistry& registry) {
    registry.RegisterDialog(
        kDialogID, [](CCommander* superCommander) { return new CPrefDialog(superCommander); });
}

CPrefDialog::CPrefDialog(CCommander* superCommander, QWidget* parent)
    : CDialogBox(superCommander, parent) {
    setWindowTitle(tr("Preferences"));

    // The grid of sections sits above the button row.
    auto* layout = new QVBoxLayout(this);
    auto* columns = new QGridLayout;
    layout->addLayout(columns);
    // Alt and a section's letter goes to its first field.
    QFormLayout* identity = Section(tr("&Identity"), columns, 0, 0);
    // addWidget takes a row and then a column, so column 0 holds Identity and Network, and column
    // 1 holds Video, Chat and General.
    QFormLayout* network = Section(tr("&Network"), columns, 1, 0);
    QFormLayout* video = Section(tr("&Video"), columns, 0, 1);
    QFormLayout* chat = Section(tr("C&hat"), columns, 1, 1);
    QFormLayout* general = Section(tr("&General"), columns, 2, 1);
    // kGeneral, and any group not listed, falls through to the General section.
    const auto sectionOf = [&](group_t group) {
        switch (group) {
            case group_t::kIdentity:
                return identity;
            case group_t::kNetwork:
                return network;
            case group_t::kVideo:
                return video;
            case group_t::kChat:
                return chat;
            case group_t::kGeneral:
                break;
        }
        return general;
    };

    auto* banner = new QLineEdit(this);
    banner->setObjectName(QStringLiteral("BTXT"));
    // Leaves one byte of the buffer for the NUL that CopyText always writes.
    banner->setMaxLength(static_cast<int>(sizeof(preferences_t::vidBannerText)) - 1);
    identity->addRow(tr("&Banner text"), banner);

    auto* flagRow = new QHBoxLayout;
    auto* flagPicture = new QLabel(this);
    flagPicture->setObjectName(QStringLiteral("FLGV"));
    // ShowFlag scales the picture into this fixed 48 × 32 box and keeps its aspect ratio.
    flagPicture->setFixedSize(48, 32);
    // Kept so ShowFlag can bring the label back when a flag has no description.
    fFlagButtonText = tr("Choose &Flag…");
    auto* flagButton = new QPushButton(fFlagButtonText, this);
    flagButton->setObjectName(QStringLiteral("FLAG"));
    flagButton->setAccessibleDescription(tr("Chooses the flag shown on your video"));
    flagRow->addWidget(flagPicture);
    flagRow->addWidget(flagButton);
    identity->addRow(tr("Country flag"), flagRow);

    // The number rows are added before the error label, so PKSE lands below the network number
    // fields.
    for (const number_t& number : kNumbers)
        sectionOf(number.group)->addRow(tr(number.title), NumberField(number.id, this));

    // Says what is allowed beside the field instead of only beeping at a bad value.
    auto* packetSizeError = new QLabel(
        tr("Enter a number from %1 to %2.").arg(kMinPacketSize).arg(kMaxPacketSize), this);
    packetSizeError->setObjectName(QStringLiteral("PKSE"));
    // The label stays hidden until CheckPacketSize rejects a value.
    packetSizeError->setStyleSheet(QStringLiteral("color: #b00020"));
    packetSizeError->setWordWrap(true);
    packetSizeError->setVisible(false);
    network->addRow(packetSizeError);

    auto* sizes = new QComboBox(this);
    sizes->setObjectName(QStringLiteral("VIDS"));
    // SetAllFields and GetAllFields treat the item at index i as size i + 1.
    for (int index = kMinVideoSize; index <= kMaxVideoSize; ++index) {
        int width, height;
        CPrefBlock::VideoSizeOf(index, &width, &height);
        sizes->addItem(QStringLiteral("%1 × %2").arg(width).arg(height));
    }
    video->addRow(tr("Video si&ze"), sizes);

    auto* viewerRow = new QHBoxLayout;
    auto* viewer = new QLineEdit(this);
    viewer->setObjectName(QStringLiteral("LVAP"));
    // The field is read-only, so only the chooser changes it; an empty value shows the
    // placeholder.
    viewer->setReadOnly(true);
    viewer->setPlaceholderText(tr("Desktop default"));
    viewer->setAccessibleName(tr("Log viewer"));
    auto* chooseViewer = new QPushButton(tr("Ch&oose…"), this);
    chooseViewer->setAccessibleDescription(tr("Chooses the program that opens chat logs"));
    chooseViewer->setObjectName(QStringLiteral("LOGV"));
    viewerRow->addWidget(viewer);
    viewerRow->addWidget(chooseViewer);
    chat->addRow(tr("Log viewer"), viewerRow);

    // The check boxes come last, so in each section they sit below the number fields and the
    // custom rows.
    for (const check_t& check : kChecks)
        sectionOf(check.group)->addRow(CheckBox(check.id, tr(check.title), this));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // With ResetRole, the button box places Defaults apart from OK and Cancel.
    auto* defaults = buttons->addButton(tr("&Defaults"), QDialogButtonBox::ResetRole);
    defaults->setObjectName(QStringLiteral("DFLT"));
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel);
    ok->setObjectName(QStringLiteral("OKAY"));
    cancel->setObjectName(QStringLiteral("CNCL"));
    layout->addWidget(buttons);

    // The platform-video box means nothing here; Escape-hides only in extended mode.
    Find<QCheckBox>(this, "QTIM")->setVisible(false);
    Find<QCheckBox>(this, "BOSS")->setVisible(CPreferences::HasCMV());

    SetDefaultButtons(ok, cancel);
    // Each of these buttons sends its message to the commander; the dialog does not act on its own
    // clicks.
    BindButton(defaults, kDefaultsMessage);
    BindButton(flagButton, kFlagMessage);
    BindButton(chooseViewer, kLogViewerMessage);
}

// The group box is a child of the dialog, and the form is owned by the box; callers add their rows
// to the returned form.
QFormLayout* CPrefDialog::Section(const QString& title, QGridLayout* columns, int row, int column) {
    auto* box = new QGroupBox(title, this);
    auto* form = new QFormLayout(box);
    columns->addWidget(box, row, column);
    return form;
}

QLineEdit* CPrefDialog::NumberField(const char* id, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(id));
    // The validator only lets whole numbers from -99999 to 99999 be typed, and each field's own
    // range is checked elsewhere.
    field->setValidator(new QIntValidator(-99999, 99999, field));
    return field;
}

QCheckBox* CPrefDialog::CheckBox(const char* id, const QString& title, QWidget* parent) {
    auto* box = new QCheckBox(title, parent);
    box->setObjectName(QString::fromLatin1(id));
    return box;
}

// Works on a copy because NumberIn and ByteIn need a non-const pointer.
void CPrefDialog::SetAllFields(const preferences_t& block) {
    preferences_t copy = block;
    for (const number_t& number : kNumbers)
        Find<QLineEdit>(this, number.id)->setText(QString::number(NumberIn(&copy, number.offset)));
    for (const check_t& check : kChecks)
        Find<QCheckBox>(this, check.id)->setChecked(ByteIn(&copy, check.offset) != 0);
    // A stored size outside the range is shown as the nearest end; for example, 0 selects the
    // smallest size.
    int index = std::clamp(copy.videoSize, kMinVideoSize, kMaxVideoSize);
    Find<QComboBox>(this, "VIDS")->setCurrentIndex(index - 1);
    Find<QLineEdit>(this, "BTXT")->setText(FromMacRoman(copy.vidBannerText));
    Find<QLineEdit>(this, "LVAP")->setText(QString::fromUtf8(copy.logViewer));
    // Also records the flag name and description in members, so an unchanged flag is written back
    // as it was.
    ShowFlag(copy.flagName, copy.chooseFlag);
}

// QString::toInt gives 0 for an empty or invalid field, so an emptied number field is stored as 0.
void CPrefDialog::GetAllFields(preferences_t* block) const {
    for (const number_t& number : kNumbers)
        NumberIn(block, number.offset) = Find<QLineEdit>(this, number.id)->text().toInt();
    for (const check_t& check : kChecks)
        ByteIn(block, check.offset) = Find<QCheckBox>(this, check.id)->isChecked() ? 1 : 0;
    block->videoSize = Find<QComboBox>(this, "VIDS")->currentIndex() + 1;
    // The banner is cleared first so no old bytes trail the new text.
    CopyText(block->vidBannerText, sizeof(block->vidBannerText),
             Utf8ToMacRoman(Find<QLineEdit>(this, "BTXT")->text().toStdString()));
    CopyText(block->logViewer, sizeof(block->logViewer),
             Find<QLineEdit>(this, "LVAP")->text().toStdString());
    // The flag fields come from ShowFlag's members, not from any widget.
    CopyText(block->flagName, sizeof(block->flagName), fFlagName);
    CopyText(block->chooseFlag, sizeof(block->chooseFlag), fFlagDescription);
    // Only the frame rate is clamped here; for example, 0 becomes kMinFrameRate and 300 becomes
    // kMaxFrameRate.
    if (block->maxFrameRate < kMinFrameRate)
        block->maxFrameRate = kMinFrameRate;
    if (block->maxFrameRate > kMaxFrameRate)
        block->maxFrameRate = kMaxFrameRate;
}

// Empty or non-numeric text fails the toInt check and is rejected, as is 1600; a later allowed
// value hides the label again.
bool CPrefDialog::CheckPacketSize() {
    QLineEdit* packetSize = Find<QLineEdit>(this, "PKSZ");
    bool isNumber = false;
    int value = packetSize->text().toInt(&isNumber);
    bool allowed = isNumber && value >= kMinPacketSize && value <= kMaxPacketSize;
    Find<QLabel>(this, "PKSE")->setVisible(!allowed);
    if (allowed)
        return true;
    packetSize->setFocus();
    packetSize->selectAll();
    QApplication::beep();
    return false;
}

// The defaults go into the block being edited, and the fields are then reloaded from its values.
void CPrefDialog::RestoreDefaults(CPrefBlock& block) {
    block.SetDefaults();
    SetAllFields(block.Values());
}

// With no chooser set, or when the user cancels, the flag stays as it was.
void CPrefDialog::ChooseFlag() {
    if (!FlagChooserSlot())
        return;
    std::string name, description;
    if (!FlagChooserSlot()(&name, &description))
        return;
    ShowFlag(name.c_str(), description.c_str());
}

void CPrefDialog::ChooseLogViewer() {
    std::string path;
    bool chosen =
        LogViewerChooserSlot() ? LogViewerChooserSlot()(&path) : ChooseApplicationFile(this, &path);
    if (chosen)
        Find<QLineEdit>(this, "LVAP")->setText(QString::fromStdString(path));
}

// An empty description brings back the original button text, and an empty flag name leaves the
// picture cleared.
void CPrefDialog::ShowFlag(const char* flagName, const char* description) {
    fFlagName = flagName;
    fFlagDescription = description;
    auto* button = Find<QPushButton>(this, "FLAG");
    // A country's name is shown as it is ('&' would mark a mnemonic).
    button->setText(*description
                        ? FromMacRoman(description).replace(QLatin1Char('&'), QLatin1String("&&"))
                        : fFlagButtonText);
    auto* picture = Find<QLabel>(this, "FLGV");
    picture->clear();
    if (!*flagName)
        return;
    // The name's '/' separators become ':' to match the resource path form, so "region/file"
    // becomes "Contents:Resources:Flags:region:file".
    std::string relative = std::string("Contents:Resources:Flags:") + flagName;
    for (char& c : relative)
        if (c == '/')
            c = ':';
    std::string path;
    // When the file cannot be found, or the pixmap fails to load, the picture stays empty.
    if (GetFSpFromApp(relative.c_str(), &path) != 0)
        return;
    QPixmap pixmap(QString::fromStdString(path));
    if (!pixmap.isNull())
        picture->setPixmap(pixmap.scaled(picture->size(), Qt::KeepAspectRatio));
}
