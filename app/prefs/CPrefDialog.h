#pragma once

#include <QDialog>
#include <functional>
#include <string>

#include "app/prefs/CPrefWind.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Dialog 128, the preferences. Every pane's objectName is its four-character ID, so tests
// and the window code find them with findChild. OK checks the packet size and stays open
// (with the field selected and a beep) while it is outside 400 to 1500.
class CPrefDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr int kDialogID = 128;

    // Choosers behind the FLAG and LOGV buttons; each returns true with its choice, or
    // false when the user cancelled. The flag chooser gives the picture name (region folder
    // and file) and its description.
    using FlagChooser = std::function<bool(std::string* flagName, std::string* description)>;
    using FileChooser = std::function<bool(std::string* path)>;
    static void SetFlagChooser(FlagChooser chooser);
    static void SetLogViewerChooser(FileChooser chooser);

    explicit CPrefDialog(QWidget* parent = nullptr);

    void SetAllFields(const preferences_t& block);
    // Reads the fields over `block` (fields the dialog does not show keep their values).
    void GetAllFields(preferences_t* block) const;

public slots:
    void accept() override;
    void RestoreDefaults();
    void ChooseFlag();
    void ChooseLogViewer();

private:
    QLineEdit* NumberField(const char* id, QWidget* parent);
    QCheckBox* CheckBox(const char* id, const QString& title, QWidget* parent);
    void ShowFlag(const char* flagName, const char* description);

    QString fFlagButtonText;  // the text the dialog was built with
    std::string fFlagName;
    std::string fFlagDescription;
};
