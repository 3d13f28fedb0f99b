#pragma once
// The option panels of the rendered-output export window, one per output
// kind, and the toolbar's clip button. A panel keeps the chosen output only
// as the title of its output button ("<CLICK TO SET>" until one is chosen);
// the export window reads it back when it writes.

#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class QCheckBox;
class QLineEdit;
class QPushButton;

class ExportOptionPanel : public QWidget {
public:
    static constexpr const char* kUnsetTitle = "<CLICK TO SET>";

    // type: the allowed file type of the save panel, or empty for a folder chooser.
    ExportOptionPanel(const QString& definitionName, const QString& type);

    void resetUI();
    // The chosen output; empty before one is chosen.
    std::string outputPath() const;
    bool hasOutput() const { return !outputPath().empty(); }
    // The chooser: a save panel (or a folder chooser); OK sets the title and
    // tells the export window, which re-evaluates Record.
    void chooseOutput();
    void setOutputChosenHandler(std::function<void()> handler) { chosen_ = std::move(handler); }
    // The longer side of every rendered frame in pixels; nothing when the
    // field does not hold a whole number of at least 1. Null for the FBX panel.
    std::optional<int> resolution() const;

    QPushButton* outputButton() const { return outputBtn; }
    QLineEdit* resolutionTextField = nullptr;

protected:
    QPushButton* outputBtn = nullptr;

private:
    QString type_;
    std::function<void()> chosen_;
};

class ExportPNGFramesViewController : public ExportOptionPanel {
public:
    ExportPNGFramesViewController();
    QPushButton* folderBtn = nullptr;
};

class ExportPNGSheetViewController : public ExportOptionPanel {
public:
    ExportPNGSheetViewController();
    QCheckBox* powersTwoBtn = nullptr;
    QPushButton* filenameBtn = nullptr;
    QLineEdit* maxPerRowTextField = nullptr;
    QLineEdit* paddingTextField = nullptr;
};

class ExportGifViewController : public ExportOptionPanel {
public:
    ExportGifViewController();
    QPushButton* filenameBtn = nullptr;
    QCheckBox* ditherBtn = nullptr;
};

class ExportQTViewController : public ExportOptionPanel {
public:
    ExportQTViewController();
    QPushButton* filenameBtn = nullptr;
};

class ExportFbxViewController : public ExportOptionPanel {
public:
    ExportFbxViewController();
    QPushButton* filenameBtn = nullptr;
    QCheckBox* asciiBtn = nullptr;
    QLineEdit* zDeltaText = nullptr;
    QLineEdit* scaleText = nullptr;
    QCheckBox* embedTextureBtn = nullptr;
    QCheckBox* flipOrderCheck = nullptr;
};

// The toolbar's clip button: shows the current clip's name and opens the clip manager.
class AnimClipViewController : public QWidget {
public:
    explicit AnimClipViewController(QWidget* parent = nullptr);
    ~AnimClipViewController() override;
    void updateUI();
    void clipClick();
    QPushButton* clipBtn = nullptr;
};
