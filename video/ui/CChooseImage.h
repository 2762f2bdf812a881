#pragma once

#include <functional>
#include <string>

#include "framework/CDialogBox.h"
#include "video/CGWorld.h"
#include "video/CImageFile.h"

class CImageFilePane;
class CWindowRegistry;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;

// Dialog 155, what the still-picture source shows: the built-in picture (DFLT), one picture
// file (FNAM: chosen with FILE, named in FLBL, previewed in IMAG) or the pictures of a folder
// in turn (DNAM: chosen with CHSE, named in DLBL, TIME seconds apart), and the colour behind
// pictures that do not fill the frame (COLR). Each choice enables only its own controls.
// Main thread only.
class CChooseImage : public CDialogBox {
    Q_OBJECT

public:
    static constexpr ResIDT kDialogID = 155;

    // How a file or folder is asked for (folder: a folder, else a picture file), starting at
    // `start`; empty when the user cancels. Tests replace it.
    using PathChooser =
        std::function<std::string(QWidget* parent, bool folder, const std::string& start)>;
    // How a colour is asked for; false when the user cancels. Tests replace it.
    using ColourChooser = std::function<bool(QWidget* parent, RGBColor* colour)>;
    static void SetPathChooser(PathChooser chooser);
    static void SetColourChooser(ColourChooser chooser);

    static void Register(CWindowRegistry& registry);
    // Runs the dialog over `superCommander` starting from `*options` and `*background`; true
    // with both changed when the user answers OK.
    static bool Choose(CCommander* superCommander, image_options_t* options, RGBColor* background);

    explicit CChooseImage(CCommander* superCommander);

    void SetOptions(const image_options_t& options, RGBColor background);
    image_options_t GetOptions() const;
    RGBColor GetBackground() const { return fBackground; }

private:
    void Select(uint32_t selector);
    void ChooseFile();
    void ChooseFolder();
    void ChooseColour();
    void ShowColour();

    QRadioButton* fDefault = nullptr;
    QRadioButton* fFile = nullptr;
    QRadioButton* fFolder = nullptr;
    QPushButton* fChooseFile = nullptr;
    QLabel* fFileLabel = nullptr;
    CImageFilePane* fPreview = nullptr;
    QPushButton* fChooseFolder = nullptr;
    QLabel* fFolderLabel = nullptr;
    QSpinBox* fSeconds = nullptr;
    QPushButton* fColour = nullptr;
    std::string fFilePath;
    std::string fFolderPath;
    RGBColor fBackground{0, 0, 0};
};
