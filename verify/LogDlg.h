#pragma once
// Dialog 154 "Logs": a log text shown read-only, black on white, and saved as a text file.

#include "foundation/ui/BMSkinDialog.h"

#include <functional>

class QPlainTextEdit;
class QPushButton;

inline constexpr const char* kMsgSaveLogFailed = "Failed to save URL log!";

class CLogDlg final : public CBMSkinDialog
{
    Q_OBJECT
public:
    enum Control
    {
        IDC_LOG = 1027,
        IDC_CLEAR = 1090,
        IDC_SAVE_AS = 1091
    };
    // Asks where to save, starting at startPath; empty when the user cancelled.
    using PathChooser = std::function<QString(QWidget* parent, const QString& startPath)>;

    explicit CLogDlg(QWidget* parent = nullptr);

    // Set by the caller before exec.
    void SetLogText(const QString& text);
    const QString& GetLogText() const { return m_strLogText; }
    void SetPathChooser(PathChooser chooser) { m_chooser = std::move(chooser); }

    // Command 1091.
    void OnSaveAs();

    QPlainTextEdit* LogEdit() const { return m_pLog; }
    QPushButton* Button(int id) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString m_strLogText;
    PathChooser m_chooser;
    QPlainTextEdit* m_pLog = nullptr; // children of the dialog
    QPushButton* m_pSaveAs = nullptr;
    QPushButton* m_pClear = nullptr;
    QPushButton* m_pExit = nullptr;
    QPushButton* m_pOk = nullptr;
};

namespace kestro::verify {

// Writes the text as UTF-8; false, with the reason, when the file can not be written whole.
bool SaveLogText(const QString& path, const QString& text, QString* error);

} // namespace kestro::verify
