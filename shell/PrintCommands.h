#pragma once
// Printing the URL list: Print (the print dialog, then the pages it asks for), Print Preview and
// Print Setup, all on one printer that keeps the user's choices for the session.

#include "store/UrlListPrint.h"

#include <QObject>
#include <QPointer>

#include <memory>

class CCommandTable;
class CKestroView;
class QPrinter;
class QWidget;

class CPrintCommands final : public QObject
{
    Q_OBJECT
public:
    static constexpr const char* kCommandFailed = "Command failed.";

    // Gives the table's print commands their handlers; dialogs open over dialogParent.
    CPrintCommands(CCommandTable& table, CKestroView& list, QWidget* dialogParent, QObject* parent = nullptr);
    ~CPrintCommands() override;

    void Print();
    void PrintPreview();
    void PrintSetup();
    // Made at its first use, not with the commands: a printer loads the print system's libraries.
    QPrinter& Printer();

    // Prints pages from..to (from 1; 0 for either end: the first or the last page) of the table
    // on the printer. The number of pages printed, or -1 when the printer cannot be drawn on.
    static int PrintPages(QPrinter& printer, const SUrlPrintTable& table, int from, int to,
                          const QDate& date = QDate::currentDate());

private:
    QPointer<CKestroView> m_pList;
    QPointer<QWidget> m_pParent;
    std::unique_ptr<QPrinter> m_pPrinter;
};
