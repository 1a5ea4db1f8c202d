/*
 * Reads the links of an HTML file, decoded by its declared or guessed charset and stripped of
 * control characters, and shows them as rows of the link list dialog. Run reads before the dialog
 * opens; LoadLinks reads again for another path.
 */
#include "exchange/ImportHtmlDlg.h"

#include "exchange/ExchangeText.h"

#include "foundation/ui/BMSmallControls.h"

#include <QDir>

CImportHtmlDlg::CImportHtmlDlg(IBookmarkSink& sink, QWidget* parent)
    : CLinkListDlg(sink, QStringLiteral("Import URLs from HTML file"), IDC_LIST, parent)
{
}

int CImportHtmlDlg::Run()
{
    // Both bases hold a target folder id; the dialog's copy is set from the task's before anything
    // is read or shown.
    CLinkListDlg::m_nTargetFolderId = CImpExpTask::m_nTargetFolderId;
    if (!ReadLinks(m_strPath))
        return 0;
    return exec() == QDialog::Accepted ? 1 : 0;
}

void CImportHtmlDlg::LoadRows()
{
    // Run read the file already; a dialog shown without it reads it now.
    if (!m_bRead)
        ReadLinks(m_strPath);
    for (const SHtmlLink& link : m_links)
        AddRow(link.m_strName, link.m_strAddress);
}

void CImportHtmlDlg::LoadLinks(const QString& path)
{
    List()->clear();
    m_strPath = path;
    // Cleared so that LoadRows reads the new path, not the earlier links.
    m_bRead = false;
    LoadRows();
}

bool CImportHtmlDlg::ReadLinks(const QString& path)
{
    // Set before reading, so a failed read is not retried by LoadRows: the cleared list then shows
    // no rows.
    m_bRead = true;
    m_links.clear();
    QByteArray bytes;
    QString error;
    if (!kestro::ReadFileBytes(path, bytes, {}, &error)) {
        SetFailure(
            QStringLiteral("Cannot read the file \"%1\": %2").arg(QDir::toNativeSeparators(path), error));
        return false;
    }
    QByteArray guessed;
    // Decoded with the charset the file declares; when it declares none, the guessed one is
    // reported.
    const QString text =
        QString::fromUtf8(kestro::ToUtf8(bytes, kestro::FindDeclaredCharset(bytes), &guessed));
    NoteGuessedCharset(guessed);
    m_links = kestro::ParseHtmlLinks(text);
    for (SHtmlLink& link : m_links) {
        link.m_strName = WithoutControls(link.m_strName);
        link.m_strAddress = WithoutControls(link.m_strAddress);
    }
    return true;
}
