#pragma once
// The URL list commands' questions and messages as the user sees them: message boxes, the folder
// chooser, the bookmark sheet and the system clipboard.

#include "foundation/util/BMClipboard.h"
#include "store/UrlCommands.h"

#include <QPointer>

class CUrlListUi final : public IUrlListUi
{
public:
    // The owner is the boxes' parent and the clipboard's owner; the settings are not owned and
    // must outlive this.
    CUrlListUi(QWidget* owner, CSettingsStore& settings) : m_pOwner(owner), m_settings(settings) {}

    bool AskYesNo(const QString& text, const QString& caption) override;
    void ShowError(const QString& text) override;
    bool ChooseFolder(CNXDBConnect* connection, SFolderChoice& choice) override;
    bool RunUrlSheet(CNXDBConnect* connection, UrlPropData& data, bool editExisting) override;
    void PutOnClipboard(const QByteArray& bytes, quint32 format) override;
    bool RunUrlStatusDialog(bool* valid, bool* duplicated, bool* updated) override;

private:
    QPointer<QWidget> m_pOwner; // not owned
    CSettingsStore& m_settings;
    CBMClipboard m_clipboard;
};
