/*
 * Drives the add-from-browser dialog with a fake window tree and a sink that records adds. The
 * tests check which address fields are listed, in what order and how they are trimmed, and what
 * accept hands to the sink. CFakeWindows answers Enumerate with the children stored for each
 * parent handle, with 0 as the desktop's top level. CRecordingSink turns each AddUrl into one line
 * of text, or refuses one chosen address. Rows reads the list back as title and address pairs.
 * Message boxes go through a swapped handler, and one test runs a real X server when the build has
 * XCB.
 */
#include "exchange/AddFromBrowserDlg.h"
#include "foundation/ui/BMSmallControls.h"
#include "foundation/util/MessageBox.h"

#ifdef KESTRO_HAVE_XCB
#include "platform/windows/X11WindowEnumerator.h"
#include "tests/support/PrivateXServer.h"
#endif

#include <gtest/gtest.h>

#include <QHash>
#include <QPushButton>

namespace {

// A desktop of windows: the top level, and each window's children.
class CFakeWindows final : public CBMWindowEnumerator
{
public:
    // A handle that was never given children yields an empty list, which ends the walk below it.
    QList<BMWindowInfo> Enumerate(WId parent) const override { return m_children.value(parent); }
    void Add(WId parent, WId handle, const QString& className, const QString& title)
    {
        // Children keep the order they are added in, and Enumerate hands them back in that order.
        m_children[parent].append({handle, className, title});
    }

private:
    QHash<WId, QList<BMWindowInfo>> m_children;
};

class CRecordingSink final : public IBookmarkSink
{
public:
    int GetFolderId(TFolderItem) const override { return -1; }
    QString GetItemPath(TFolderItem) const override { return {}; }
    TFolderItem AddFolder(const QString&, TFolderItem, QString*) override { return kNoFolderItem; }
    bool AddUrl(const QString& name, const QString& address, int folderId, const QString* note,
                QString* error) override
    {
        // Refusing one address lets a test make some adds fail while the others succeed.
        if (address == refused) {
            *error = QStringLiteral("refused");
            return false;
        }
        added << QStringLiteral("%1|%2|%3|%4")
                     .arg(name, address, QString::number(folderId), note ? *note : QStringLiteral("<none>"));
        return true;
    }
    bool Commit(QString*) override { return true; }

    QString refused;
    QStringList added;
};

QList<SBrowserUrl> Rows(const CAddFromBrowserDlg& dialog)
{
    QList<SBrowserUrl> rows;
    // Column 0 holds the window title and column 1 the address.
    for (int i = 0; i < dialog.List()->topLevelItemCount(); ++i)
        rows.append({dialog.List()->topLevelItem(i)->text(0), dialog.List()->topLevelItem(i)->text(1)});
    return rows;
}

} // namespace

TEST(AddFromBrowserDlgTest, ListsTheAddressFieldsOfBrowserWindowsInTableOrder)
{
    auto windows = std::make_unique<CFakeWindows>();
    // An Opera window listed first still comes after the other browsers.
    windows->Add(0, 1, "OpWindow", "Opera page");
    windows->Add(1, 11, "FRAMES2", "http://opera.example/");
    windows->Add(1, 12, "Edit", "http://not-the-field.example/");
    windows->Add(0, 2, "IEFrame", "First page");
    windows->Add(2, 21, "Edit", "http://first.example/\r\nsecond line");
    windows->Add(2, 22, "Edit", "https://secure.example/");
    windows->Add(2, 23, "Edit", "file:///home/page.html");
    windows->Add(0, 3, "IEFrame", "");
    windows->Add(3, 31, "Edit", "HTTP://first.example/");
    windows->Add(3, 32, "Edit", "HTTP://first.example/");
    windows->Add(0, 4, "Afx:400000:b:10011:6:20899", QString(300, u'T'));
    windows->Add(4, 41, "Edit", "http://afx.example/" + QString(2000, u'x'));
    // A window of another class is not listed, even though its Edit child holds a web address.
    windows->Add(0, 5, "XTerm", "http://terminal.example/");
    windows->Add(5, 51, "Edit", "http://terminal.example/");

    CRecordingSink sink;
    CAddFromBrowserDlg dialog(sink, std::move(windows));
    dialog.show();
    // Only the first line of a multi-line field is kept and the file address is dropped. An empty
    // title stays empty, and the same address twice gives two rows.
    EXPECT_EQ(Rows(dialog), (QList<SBrowserUrl>{
                                {"First page", "http://first.example/"},
                                {"First page", "https://secure.example/"},
                                {"", "HTTP://first.example/"},
                                {"", "HTTP://first.example/"},
                                {QString(255, u'T'), "http://afx.example/" + QString(1024 - 19, u'x')},
                                {"Opera page", "http://opera.example/"},
                            }));
    // Every row starts unchecked, so accept adds nothing unless rows are ticked.
    for (int i = 0; i < dialog.List()->topLevelItemCount(); ++i)
        EXPECT_EQ(dialog.List()->topLevelItem(i)->checkState(0), Qt::Unchecked);

    // The checked rows go to the target folder, top to bottom, with no note.
    dialog.m_nTargetFolderId = 5000;
    dialog.List()->topLevelItem(5)->setCheckState(0, Qt::Checked);
    dialog.List()->topLevelItem(1)->setCheckState(0, Qt::Checked);
    dialog.accept();
    // Row 5 was ticked before row 1, yet row 1's address is added first.
    EXPECT_EQ(sink.added, (QStringList{"First page|https://secure.example/|5000|<none>",
                                       "Opera page|http://opera.example/|5000|<none>"}));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(AddFromBrowserDlgTest, AddressFieldsAtAnyDepthBelowTheBrowserWindowAreListed)
{
    auto windows = std::make_unique<CFakeWindows>();
    windows->Add(0, 1, "IEFrame", "Page");
    windows->Add(1, 10, "WorkerW", "");
    windows->Add(10, 100, "ReBarWindow32", "");
    windows->Add(100, 1000, "Edit", "http://deep.example/");
    windows->Add(100, 1001, "Edit", "http://deep-too.example/");
    windows->Add(1, 11, "Edit", "http://direct.example/");
    // A window that names its own ancestor as its child is not walked into again.
    windows->Add(1000, 1, "IEFrame", "Page");
    windows->Add(1001, 10, "WorkerW", "");

    CRecordingSink sink;
    CAddFromBrowserDlg dialog(sink, std::move(windows));
    dialog.show();
    // Each field appears once despite the loops, in depth-first order: the two fields below 10
    // come before the direct child 11.
    EXPECT_EQ(Rows(dialog), (QList<SBrowserUrl>{{"Page", "http://deep.example/"},
                                                {"Page", "http://deep-too.example/"},
                                                {"Page", "http://direct.example/"}}));
}

TEST(AddFromBrowserDlgTest, SelectAllAddsEveryRowAndAFailureIsToldOnce)
{
    auto windows = std::make_unique<CFakeWindows>();
    windows->Add(0, 1, "IEFrame", "Page");
    for (int i = 0; i < 4; ++i)
        windows->Add(1, WId(10 + i), "Edit",
                     i % 2 ? "http://bad.example/" : QStringLiteral("http://ok%1/").arg(i));
    CRecordingSink sink;
    sink.refused = QStringLiteral("http://bad.example/");
    QStringList boxes;
    // The handler records the text of each box and answers Ok, so no real box opens.
    const MessageBoxHandler previous =
        SetMessageBoxHandler([&boxes](const QString& text, const QString&, QMessageBox::Icon, auto) {
            boxes << text;
            return QMessageBox::Ok;
        });

    CAddFromBrowserDlg dialog(sink, std::move(windows));
    dialog.show();
    dialog.SelectAllButton()->click();
    dialog.accept();
    // The previous handler is put back so that later tests show their boxes as before.
    SetMessageBoxHandler(previous);
    // With no target folder set, the adds carry -1. The odd rows were refused and are missing.
    EXPECT_EQ(sink.added, (QStringList{"Page|http://ok0/|-1|<none>", "Page|http://ok2/|-1|<none>"}));
    EXPECT_EQ(dialog.Added(), 2);
    // The two refusals give a single box, which names the number that failed, the number tried and
    // the sink's reason.
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Failed to add new URL! (2 of 4: refused)")});
}

TEST(AddFromBrowserDlgTest, NoBrowserWindowGivesAnEmptyListAndOkAddsNothing)
{
    CRecordingSink sink;
    CAddFromBrowserDlg dialog(sink, std::make_unique<CEmptyWindowEnumerator>());
    dialog.show();
    EXPECT_EQ(dialog.List()->topLevelItemCount(), 0);
    dialog.accept();
    EXPECT_TRUE(sink.added.isEmpty());
}

#ifdef KESTRO_HAVE_XCB
TEST(AddFromBrowserDlgTest, ARealWindowIsListedByItsTitle)
{
    // Without Xvfb the test is skipped rather than failed.
    if (!testsupport::CPrivateXServer::Available())
        GTEST_SKIP() << "Xvfb is not installed";
    testsupport::CPrivateXServer x;
    const QString error = x.Start();
    ASSERT_TRUE(error.isEmpty()) << qPrintable(error);
    // The explicit length keeps the embedded NUL bytes, where a plain C string would end.
    const xcb_window_t frame =
        x.MakeWindow(x.Root(), QByteArray("iexplore\0IEFrame\0", 17), "Kestro – Start");
    // A field with a line break is cut at \n just as at \r\n.
    x.MakeWindow(frame, QByteArray("edit\0Edit\0", 10), "http://real.example/\nmore");
    x.SetClientList({frame});

    CRecordingSink sink;
    CAddFromBrowserDlg dialog(sink, std::make_unique<CX11WindowEnumerator>(x.Connection()));
    dialog.show();
    // The title with its non-ASCII dash comes back intact when read as UTF-8.
    EXPECT_EQ(Rows(dialog),
              (QList<SBrowserUrl>{{QString::fromUtf8("Kestro – Start"), "http://real.example/"}}));
}
#endif
