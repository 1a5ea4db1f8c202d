#include "shell/PrintCommands.h"

#include "foundation/ui/BMFileDialog.h"
#include "foundation/util/MessageBox.h"
#include "shell/CommandIds.h"
#include "shell/CommandTable.h"
#include "store/KestroView.h"

#include <QAbstractButton>
#include <QChildEvent>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrintPreviewDialog>

#include <algorithm>

namespace {

// Qt's print dialog chooses its output file with a file dialog of its own, which reads the files
// it lists: a live document's -wal and -shm among them, and closing them drops SQLite's locks.
// Its "..." button opens the program's dialog instead; where the dialog is not built as expected,
// printing to a file is turned off rather than left to Qt's chooser.
void UseOwnFileDialog(QPrintDialog& dialog)
{
    auto* browse = dialog.findChild<QAbstractButton*>(QStringLiteral("fileBrowser"));
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("filename"));
    if (!browse || !name) {
        dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
        return;
    }
    QObject::disconnect(browse, &QAbstractButton::clicked, nullptr, nullptr);
    QObject::connect(browse, &QAbstractButton::clicked, &dialog, [&dialog, name] {
        QFileDialog files(&dialog, QPrintDialog::tr("Print To File ..."), name->text());
        files.setAcceptMode(QFileDialog::AcceptSave);
        // The print dialog asks itself before it replaces a file.
        files.setOption(QFileDialog::DontConfirmOverwrite);
        kestro::PrepareFileDialog(files);
        if (files.exec() == QDialog::Accepted && !files.selectedFiles().isEmpty())
            name->setText(QDir::toNativeSeparators(files.selectedFiles().first()));
    });
}

// The print preview opens a print dialog of its own from its Print button.
class CPreviewPrintDialogs final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ChildPolished) {
            if (auto* dialog = qobject_cast<QPrintDialog*>(static_cast<QChildEvent*>(event)->child()))
                UseOwnFileDialog(*dialog);
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

CPrintCommands::CPrintCommands(CCommandTable& table, CKestroView& list, QWidget* dialogParent,
                               QObject* parent)
    : QObject(parent), m_pList(&list), m_pParent(dialogParent)
{
    table.SetHandler(kestro::cmd::kPrint, [this] { Print(); });
    table.SetHandler(kestro::cmd::kPrintPreview, [this] { PrintPreview(); });
    table.SetHandler(kestro::cmd::kPrintSetup, [this] { PrintSetup(); });
}

CPrintCommands::~CPrintCommands() = default;

QPrinter& CPrintCommands::Printer()
{
    if (!m_pPrinter)
        m_pPrinter = std::make_unique<QPrinter>();
    return *m_pPrinter;
}

int CPrintCommands::PrintPages(QPrinter& printer, const SUrlPrintTable& table, int from, int to,
                               const QDate& date)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return -1;
    const kestro::CUrlListPrint print(table, printer, date);
    const int last = print.Layout().pageCount;
    const int first = std::clamp(from > 0 ? from : 1, 1, last);
    const int end = std::clamp(to > 0 ? to : last, first, last);
    for (int page = first; page <= end; ++page) {
        if (page > first && !printer.newPage())
            return page - first;
        print.PaintPage(painter, page);
    }
    painter.end();
    return end - first + 1;
}

void CPrintCommands::Print()
{
    if (!m_pList)
        return;
    // The rows as they are now: the dialog may wait while the list changes.
    const SUrlPrintTable table = kestro::UrlPrintTableOf(*m_pList);
    QPrinter& printer = Printer();
    QPrintDialog dialog(&printer, m_pParent);
    UseOwnFileDialog(dialog);
    // The range the printer, as it is set up now, gives the rows.
    dialog.setMinMax(1, kestro::CUrlListPrint(table, printer).Layout().pageCount);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const bool range = printer.printRange() == QPrinter::PageRange;
    if (PrintPages(printer, table, range ? printer.fromPage() : 0, range ? printer.toPage() : 0) < 0)
        ShowMessageBox(QString::fromLatin1(kCommandFailed), {}, QMessageBox::Warning);
}

void CPrintCommands::PrintPreview()
{
    if (!m_pList)
        return;
    const SUrlPrintTable table = kestro::UrlPrintTableOf(*m_pList);
    if (!Printer().isValid()) {
        ShowMessageBox(QString::fromLatin1(kCommandFailed), {}, QMessageBox::Warning);
        return;
    }
    QPrintPreviewDialog preview(&Printer(), m_pParent);
    CPreviewPrintDialogs guard;
    preview.installEventFilter(&guard);
    connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
            [&table](QPrinter* printer) { PrintPages(*printer, table, 0, 0); });
    preview.exec();
}

void CPrintCommands::PrintSetup()
{
    QPageSetupDialog dialog(&Printer(), m_pParent);
    dialog.exec();
}
