/*
 * Checks printing of a bookmark table: PrintPages writes a whole document or a clamped page range
 * to a PDF printer, and the print, preview and setup commands are wired to the command object's
 * printer. The modal driver answers the preview and print dialogs so each Run returns instead of
 * waiting.
 */
#include "tests/shell/ShellFixture.h"

#include "shell/CommandIds.h"
#include "shell/MainFrame.h"
#include "shell/PrintCommands.h"
#include "tests/support/ModalDriver.h"

#include <QFile>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrintPreviewDialog>
#include <QRegularExpression>

using namespace kestro::cmd;

namespace {

SUrlPrintTable Table(int rows)
{
    SUrlPrintTable table;
    table.columns = {{"Name", 200, Qt::AlignLeft}, {"URL", 150, Qt::AlignLeft}};
    for (int i = 0; i < rows; ++i)
        table.rows.push_back({QStringLiteral("Bookmark %1").arg(i), QStringLiteral("http://h/%1").arg(i)});
    return table;
}

// The pages of a PDF file Qt wrote.
int PdfPages(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    // The pattern needs a word boundary after "Page", so page objects are counted but the "/Pages"
    // tree node is not; an unreadable file gives -1.
    return int(
        QString::fromLatin1(file.readAll()).count(QRegularExpression(QStringLiteral("/Type\\s*/Page\\b"))));
}

class PrintCommandsTest : public ShellTest
{
};

TEST_F(PrintCommandsTest, PrintsEveryPageOrTheRangeAsked)
{
    const SUrlPrintTable table = Table(300);
    struct SCase
    {
        int from, to;
    };
    int all = 0;
    // A bound of 0 means none. The {0, 0} case must come first because it sets all, which every
    // later case uses to clamp its range.
    for (const SCase& c : {SCase{0, 0}, SCase{2, 3}, SCase{5, 0}, SCase{0, 1}, SCase{40, 99}}) {
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QString path = m_dir.FilePath(QStringLiteral("list-%1-%2.pdf").arg(c.from).arg(c.to));
        printer.setOutputFileName(path);
        const int printed = CPrintCommands::PrintPages(printer, table, c.from, c.to);
        if (c.from == 0 && c.to == 0) {
            all = printed;
            // The full print's page count must match the layout CUrlListPrint computes for the
            // same table and printer.
            EXPECT_EQ(all, kestro::CUrlListPrint(table, printer).Layout().pageCount);
            EXPECT_GT(all, 2) << "300 rows take several pages";
        }
        // For example {5, 0} runs from page 5 to the end and expects all - 4 pages. If the
        // document had fewer than 40 pages, {40, 99} would clamp both ends to the last page and
        // expect one page.
        const int first = c.from > 0 ? std::min(c.from, all) : 1;
        const int last = c.to > 0 ? std::min(c.to, all) : all;
        EXPECT_EQ(printed, last - first + 1) << c.from << ".." << c.to;
        EXPECT_EQ(PdfPages(path), printed) << c.from << ".." << c.to;
    }

    // An empty list still prints its one page.
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(m_dir.FilePath(QStringLiteral("empty.pdf")));
    EXPECT_EQ(CPrintCommands::PrintPages(printer, Table(0), 0, 0), 1);
}

TEST_F(PrintCommandsTest, TheMenuCommandsArePrintSetupAndPreview)
{
    std::unique_ptr<CKestroApp> app = Start();
    CCommandTable& table = app->MainFrame()->Commands();
    for (int id : {kPrint, kPrintPreview, kPrintSetup})
        EXPECT_TRUE(table.HasHandler(id)) << id;

    testsupport::CModalDriver driver;
    bool shown = false;
    // The next modal preview is recorded as shown and then rejected, so Run(kPrintPreview) can
    // return.
    driver.Then<QPrintPreviewDialog>([&shown](QPrintPreviewDialog& preview) {
        shown = true;
        preview.reject();
    });
    auto* commands = app->MainFrame()->findChild<CPrintCommands*>();
    ASSERT_NE(commands, nullptr);
    // This is the printer the preview and print commands use, so setting PDF output here sends
    // their pages to a file.
    commands->Printer().setOutputFormat(QPrinter::PdfFormat);
    ASSERT_TRUE(table.Run(kPrintPreview));
    EXPECT_TRUE(shown);
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(u'\n'));

    // Print: the dialog, then the list's one page on the printer it leaves set up.
    const QString pdf = m_dir.FilePath(QStringLiteral("printed.pdf"));
    commands->Printer().setOutputFileName(pdf);
    driver.Then<QPrintDialog>([](QPrintDialog& dialog) { dialog.accept(); });
    ASSERT_TRUE(table.Run(kPrint));
    // No pending step left means the print dialog really came up and was accepted.
    EXPECT_EQ(driver.Pending(), 0);
    EXPECT_EQ(PdfPages(pdf), 1);
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(u'\n'));
}

} // namespace
