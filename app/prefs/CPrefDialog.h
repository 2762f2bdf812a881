#pragma once

#include <functional>
#include <string>

#include "framework/CDialogBox.h"
#include "framework/FourCharCode.h"
#include "settings/CPrefBlock.h"

class QCheckBox;
class QComboBox;
class QFormLayout;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class CWindowRegistry;

// Dialog 128, the preferences. Every pane's objectName is its four-character ID. Its buttons
// broadcast 900 (OK), 901 (Cancel), DFLT, FLAG and LOGV; CPrefWind::DoPreferences runs it.
class CPrefDialog : public CDialogBox {
    Q_OBJECT

public:
    static constexpr ResIDT kDialogID = 128;
    static constexpr MessageT kDefaultsMessage = FourCC("DFLT");
    static constexpr MessageT kFlagMessage = FourCC("FLAG");
    static constexpr MessageT kLogViewerMessage = FourCC("LOGV");

    // Puts dialog 128 into `registry`.
    static void Register(CWindowRegistry& registry);

    // Choosers behind the FLAG and LOGV buttons; each returns true with its choice, or
    // false when the user cancelled. The flag chooser gives the picture name (region folder
    // and file) and its description.
    using FlagChooser = std::function<bool(std::string* flagName, std::string* description)>;
    using FileChooser = std::function<bool(std::string* path)>;
    static void SetFlagChooser(FlagChooser chooser);
    static void SetLogViewerChooser(FileChooser chooser);

    explicit CPrefDialog(CCommander* superCommander, QWidget* parent = nullptr);

    void SetAllFields(const preferences_t& block);
    // Reads the fields over `block` (fields the dialog does not show keep their values).
    void GetAllFields(preferences_t* block) const;

    // True when the packet size is within 400 to 1500; otherwise the field becomes the
    // target with its text selected, the allowed range shows beside it (PKSE), and the user
    // hears a beep.
    bool CheckPacketSize();
    // Puts the defaults into `block` (the one being edited; Cancel restores it) and the fields.
    void RestoreDefaults(CPrefBlock& block);
    void ChooseFlag();
    void ChooseLogViewer();

private:
    // A titled section of fields placed in the dialog's grid of columns.
    QFormLayout* Section(const QString& title, QGridLayout* columns, int row, int column);
    QLineEdit* NumberField(const char* id, QWidget* parent);
    QCheckBox* CheckBox(const char* id, const QString& title, QWidget* parent);
    void ShowFlag(const char* flagName, const char* description);

    QString fFlagButtonText;  // the text the dialog was built with
    std::string fFlagName;
    std::string fFlagDescription;
};
