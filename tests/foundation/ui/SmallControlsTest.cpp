/*
 * Tests the small controls: the header sort helper, the list box's notifications to its parent,
 * the combo box's Enter signal, the mail link's click command and the flat tab control's white
 * pages. Each test builds its widget and drives it with QTest events or direct calls. It processes
 * events wherever the control posts its notifications. Column0 reads a model's first column so
 * that sort results can be compared as lists.
 */
#include "foundation/ui/BMSmallControls.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTreeView>

namespace {

// Reads the display text of each row's first column, in row order.
QStringList Column0(const QAbstractItemModel& model)
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts << model.index(row, 0).data().toString();
    return texts;
}

TEST(SortHeaderByColumn, EveryCallSortsAlsoWhenTheHeaderShowsThatOrderAlready)
{
    // Views that sort on the indicator and views that do not.
    for (const bool sortingEnabled : {false, true}) {
        // The helper is checked both with a view that sorts on its own indicator and with one that
        // does not.
        SCOPED_TRACE(sortingEnabled ? "view sorts on the indicator" : "view leaves sorting to us");
        QStandardItemModel model;
        for (const char* text : {"pear", "apple", "fig"})
            model.appendRow(new QStandardItem(QString::fromLatin1(text)));
        QTableView view;
        view.setModel(&model);
        view.setSortingEnabled(sortingEnabled);
        SortHeaderByColumn(view.horizontalHeader(), 0, true);
        EXPECT_EQ(Column0(model), (QStringList{"apple", "fig", "pear"}));
        EXPECT_TRUE(view.horizontalHeader()->isSortIndicatorShown());
        EXPECT_EQ(view.horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);

        // Rows added since, then "Sort" again with the same column and order.
        model.appendRow(new QStandardItem(QStringLiteral("banana")));
        // The header already shows this column and order, yet the new row must still be sorted
        // into place.
        SortHeaderByColumn(view.horizontalHeader(), 0, true);
        EXPECT_EQ(Column0(model), (QStringList{"apple", "banana", "fig", "pear"}));

        // Descending reverses all four rows and flips the indicator.
        SortHeaderByColumn(view.horizontalHeader(), 0, false);
        EXPECT_EQ(Column0(model), (QStringList{"pear", "fig", "banana", "apple"}));
        EXPECT_EQ(view.horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    }
    SortHeaderByColumn(nullptr, 0, true); // nothing to sort, nothing happens
}

TEST(BMListBox, TellsItsParentOfPressesDeletionsAndSelectionChangesAfterwards)
{
    QWidget parent;
    // The list box is given a parent, since one without a parent tells nothing.
    auto* list = new CBMListBox(&parent);
    list->addItems({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
    list->resize(120, 100);
    parent.show();
    QApplication::processEvents();
    QList<int> codes;
    // Logs every code in the order it arrives.
    QObject::connect(list, &CBMListBox::Notify, [&](int code) { codes << code; });

    // A press: 6 then 7, after the list has handled it (the item is selected by then).
    int selectedWhenTold = -1;
    // Records the current row at the moment kPressed arrives.
    QObject::connect(list, &CBMListBox::Notify, [&](int code) {
        if (code == CBMListBox::kPressed)
            selectedWhenTold = list->currentRow();
    });
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    // Notify is posted, so nothing arrives until events are processed.
    EXPECT_TRUE(codes.isEmpty()) << "posted, not sent";
    QApplication::processEvents();
    EXPECT_EQ(codes.mid(0, 2), (QList<int>{CBMListBox::kPressed, CBMListBox::kChanged}));
    // Row 1 is already current when kPressed arrives, so the list handled the press first.
    EXPECT_EQ(selectedWhenTold, 1);
    // Releasing the button keeps the press from staying open into later steps.
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());

    codes.clear();
    // Removing a row reports a change; other codes may come too, so only containment is checked.
    delete list->takeItem(2);
    QApplication::processEvents();
    EXPECT_TRUE(codes.contains(CBMListBox::kChanged));

    codes.clear();
    list->setCurrentRow(0);
    QApplication::processEvents();
    // A selection change made in code gives exactly one kChanged.
    EXPECT_EQ(codes, QList<int>{CBMListBox::kChanged});

    // Without a parent nothing is told.
    CBMListBox orphan;
    QList<int> orphanCodes;
    QObject::connect(&orphan, &CBMListBox::Notify, [&](int code) { orphanCodes << code; });
    orphan.addItems({QStringLiteral("a"), QStringLiteral("b")});
    orphan.setCurrentRow(1);
    QApplication::processEvents();
    EXPECT_TRUE(orphanCodes.isEmpty());
}

TEST(BMEnterComboBox, EnterIsToldToTheOwnerAndStillReachesTheCombo)
{
    CBMEnterComboBox combo;
    combo.show();
    // Making the combo the active window and giving it focus lets the key events reach its line
    // edit.
    QApplication::setActiveWindow(&combo);
    combo.setFocus();
    QApplication::processEvents();
    QSignalSpy enter(&combo, &CBMEnterComboBox::EnterPressed);
    QTest::keyClicks(combo.lineEdit(), QStringLiteral("http://example.org/"));
    QTest::keyClick(combo.lineEdit(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(enter.count(), 1);
    EXPECT_EQ(combo.currentText(), QStringLiteral("http://example.org/")); // the combo had its key too
    QTest::keyClick(combo.lineEdit(), Qt::Key_A);
    QApplication::processEvents();
    EXPECT_EQ(enter.count(), 1) << "only Enter is told";
}

TEST(BMMailLink, AClickInsideTriggersTheCommandAndOneOutsideDoesNot)
{
    CBMMailLink link(QStringLiteral("Send mail"));
    link.resize(100, 20);
    QAction sendMail(QStringLiteral("Send &Email to Us"));
    int sent = 0;
    QObject::connect(&sendMail, &QAction::triggered, [&] { ++sent; });
    // Without a command, a click does nothing.
    QTest::mouseClick(&link, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(sent, 0) << "no command set";
    link.SetCommand(&sendMail);
    QTest::mouseClick(&link, Qt::LeftButton, {}, QPoint(10, 10));
    // The right click does not trigger, and neither does a press inside released at x = 150,
    // beyond the 100 px width; only the earlier left click inside counts.
    QTest::mouseClick(&link, Qt::RightButton, {}, QPoint(10, 10));
    QTest::mousePress(&link, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(&link, Qt::LeftButton, {}, QPoint(150, 10)); // released outside
    EXPECT_EQ(sent, 1);
}

TEST(BMFlatTabCtrl, PagesAreWhiteAndTheirReadOnlyFieldsToo)
{
    CBMFlatTabCtrl tabs;
    // The page and label exist before addTab, so the white must reach children that are already
    // there.
    auto* page = new QWidget;
    auto* label = new QLabel(QStringLiteral("read-only"), page);
    tabs.addTab(page, QStringLiteral("Page"));
    EXPECT_EQ(page->palette().color(QPalette::Window), QColor(Qt::white));
    // autoFillBackground makes the white Window colour paint behind the page.
    EXPECT_TRUE(page->autoFillBackground());
    EXPECT_EQ(label->palette().color(QPalette::Window), QColor(Qt::white));
}

} // namespace
