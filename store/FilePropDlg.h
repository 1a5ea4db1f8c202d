#pragma once
// The document-file property sheet: "General", "Summary", "Statics", "Author" and "Security".
// The caller fills m_data, m_facts and m_counts before DoModal and, after Accepted, stores m_data
// into the kt_file row and m_facts.readOnly onto the file; the sheet touches neither the file nor
// the database, and has no defaults.

#include "foundation/ui/BMPropSheetDlg.h"
#include "store/FilePropData.h"

class CPgFilePropAuthor;
class CPgFilePropGeneral;
class CPgFilePropSecurity;
class CPgFilePropStatics;
class CPgFilePropSummary;

class CFilePropDlg final : public CBMPropSheetDlg
{
    Q_OBJECT
public:
    explicit CFilePropDlg(QWidget* parent = nullptr);

    CPgFilePropGeneral* GeneralPage() const { return m_pGeneral; }
    CPgFilePropSummary* SummaryPage() const { return m_pSummary; }
    CPgFilePropStatics* StaticsPage() const { return m_pStatics; }
    CPgFilePropAuthor* AuthorPage() const { return m_pAuthor; }
    CPgFilePropSecurity* SecurityPage() const { return m_pSecurity; }

    FilePropData m_data;
    SFileCounts m_counts;
    SFileFacts m_facts;

protected:
    bool OnInitDialog() override;
    bool ValidateAndCollect() override;

private:
    void FillPages();
    void Refuse(QWidget* page, QWidget* field, const QString& message);

    CPgFilePropGeneral* m_pGeneral = nullptr; // owned by the sheet control
    CPgFilePropSummary* m_pSummary = nullptr;
    CPgFilePropStatics* m_pStatics = nullptr;
    CPgFilePropAuthor* m_pAuthor = nullptr;
    CPgFilePropSecurity* m_pSecurity = nullptr;
};
