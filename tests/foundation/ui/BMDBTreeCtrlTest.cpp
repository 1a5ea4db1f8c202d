#include "foundation/ui/BMDBTreeCtrl.h"
#include "foundation/db/DocumentPassword.h"
#include "foundation/db/NXDBConnect.h"
#include "foundation/db/NXDBRecordset.h"
#include "resources/TemplateDatabase.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>

namespace {

QString Folder(int id, const QString& name, int parent, const char* flag = "A")
{
    return QStringLiteral(
               "insert into kt_type (type_id, type_name, parent_id, edit_flag) values (%1, '%2', %3, '%4')")
        .arg(id)
        .arg(name)
        .arg(parent)
        .arg(QLatin1String(flag));
}

// "name(child,child)" for an item and its subtree.
QString Shape(const QTreeWidgetItem* item)
{
    QString text = item->text(0);
    if (item->childCount() == 0)
        return text;
    QStringList children;
    for (int i = 0; i < item->childCount(); ++i)
        children << Shape(item->child(i));
    return text + u'(' + children.join(u',') + u')';
}

class TreeCtrlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString path = m_dir.FilePath(QStringLiteral("doc.kt"));
        QString error;
        ASSERT_TRUE(WriteTemplateDatabase(path, &error)) << qPrintable(error);
        ASSERT_TRUE(m_db.OpenJet(path, QString(), GetDocumentDatabasePassword()))
            << qPrintable(m_db.GetLastError());
    }

    void Exec(const QStringList& sql)
    {
        CNXDBRecordset rs(&m_db);
        for (const QString& statement : sql)
            ASSERT_TRUE(rs.Open(statement)) << qPrintable(statement) << qPrintable(rs.GetLastError());
    }

    // The tree under an owner's root item "R" (data 0), as the chooser fills it.
    QTreeWidgetItem* AddRoot(CBMDBTreeCtrl& tree)
    {
        auto* root = new QTreeWidgetItem(&tree, QStringList{QStringLiteral("R")});
        CBMDBTreeCtrl::SetItemData(root, 0);
        return root;
    }

    bool Load(CBMDBTreeCtrl& tree, QTreeWidgetItem* parent)
    {
        return tree.LoadTree(QStringLiteral("kt_type"), QStringLiteral("type_id"),
                             QStringLiteral("parent_id"), QStringLiteral("type_name"), 0, parent);
    }

    testsupport::CTempDir m_dir;
    CNXDBConnect m_db;
};

// An item built by hand: text and data.
QTreeWidgetItem* Item(QTreeWidgetItem* parent, const char* text, int data)
{
    auto* item = new QTreeWidgetItem(parent, QStringList{QString::fromLatin1(text)});
    CBMDBTreeCtrl::SetItemData(item, data);
    return item;
}

} // namespace

TEST_F(TreeCtrlTest, LoadsEveryLevelLeavingOutHiddenSubtreesAndOrphans)
{
    // Children stored before their parents; a 'D' folder and an 'X' folder hide what lies below;
    // a folder whose parent does not exist is not reachable.
    Exec({Folder(1000005, QStringLiteral("A1"), 1000003), Folder(1000004, QStringLiteral("B"), 0),
          Folder(1000003, QStringLiteral("A"), 0), Folder(1000006, QStringLiteral("Gone"), 1000003, "D"),
          Folder(1000007, QStringLiteral("UnderGone"), 1000006),
          Folder(1000008, QStringLiteral("Hidden"), 1000004, "X"),
          Folder(1000009, QStringLiteral("UnderHidden"), 1000008),
          Folder(1000010, QStringLiteral("Orphan"), 999), Folder(1000011, QStringLiteral("A1a"), 1000005)});

    CBMDBTreeCtrl tree(&m_db);
    QTreeWidgetItem* root = AddRoot(tree);
    ASSERT_TRUE(Load(tree, root));
    EXPECT_EQ(Shape(root), QStringLiteral("R(B,A(A1(A1a)))"));
    EXPECT_EQ(tree.topLevelItemCount(), 1);
    EXPECT_EQ(CBMDBTreeCtrl::GetItemData(root->child(1)->child(0)), 1000005);
    EXPECT_EQ(root->child(1)->child(0)->checkState(0), Qt::Unchecked); // no check box unless asked for
    EXPECT_FALSE(root->child(1)->child(0)->data(0, Qt::CheckStateRole).isValid());

    // Without a parent item the folders are the top level.
    CBMDBTreeCtrl top(&m_db);
    ASSERT_TRUE(Load(top, nullptr));
    ASSERT_EQ(top.topLevelItemCount(), 2);
    EXPECT_EQ(Shape(top.topLevelItem(1)), QStringLiteral("A(A1(A1a))"));
}

TEST_F(TreeCtrlTest, LoadsLevelsOfAnySize)
{
    QStringList sql;
    for (int i = 0; i < 600; ++i)
        sql << Folder(1000000 + i, QStringLiteral("F%1").arg(i), 0);
    for (int i = 0; i < 700; ++i)
        sql << Folder(2000000 + i, QStringLiteral("G%1").arg(i), 1000000 + i % 600);
    Exec(sql);

    CBMDBTreeCtrl tree(&m_db);
    QTreeWidgetItem* root = AddRoot(tree);
    ASSERT_TRUE(Load(tree, root));
    ASSERT_EQ(root->childCount(), 600);
    EXPECT_EQ(Shape(root->child(0)), QStringLiteral("F0(G0,G600)"));
    EXPECT_EQ(Shape(root->child(100)), QStringLiteral("F100(G100)"));
    EXPECT_EQ(Shape(root->child(599)), QStringLiteral("F599(G599)"));
}

TEST_F(TreeCtrlTest, LoadFailsWhenTheFoldersCannotBeRead)
{
    CBMDBTreeCtrl none(nullptr);
    QTreeWidgetItem* root = AddRoot(none);
    EXPECT_FALSE(Load(none, root));
    EXPECT_EQ(root->childCount(), 0);

    Exec({Folder(1000000, QStringLiteral("A"), 0)});
    CBMDBTreeCtrl tree(&m_db);
    EXPECT_FALSE(tree.LoadTree(QStringLiteral("kt_missing"), QStringLiteral("type_id"),
                               QStringLiteral("parent_id"), QStringLiteral("type_name"), 0));
    m_db.Close();
    EXPECT_FALSE(Load(tree, nullptr));
    EXPECT_EQ(tree.topLevelItemCount(), 0);
}

TEST(TreeCtrlFind, WalksInPreOrderAndWrapsAround)
{
    // R(0): A(1): A1(2), A2(5); B(5); C(3)   and a second top level T(7): T1(8)
    CBMDBTreeCtrl tree(nullptr);
    QTreeWidgetItem* r = Item(tree.invisibleRootItem(), "R", 0);
    QTreeWidgetItem* a = Item(r, "A", 1);
    QTreeWidgetItem* a1 = Item(a, "A1", 2);
    QTreeWidgetItem* a2 = Item(a, "A2", 5);
    QTreeWidgetItem* b = Item(r, "B", 5);
    QTreeWidgetItem* c = Item(r, "C", 3);
    QTreeWidgetItem* t = Item(tree.invisibleRootItem(), "T", 7);
    QTreeWidgetItem* t1 = Item(t, "T1", 8);

    struct Case
    {
        int data;
        bool forward;
        QTreeWidgetItem* start;
        QTreeWidgetItem* expected;
    } const cases[] = {
        {5, true, nullptr, a2},      // first in pre-order from the root
        {5, false, nullptr, b},      // backwards from the root wraps to the last item first
        {8, false, nullptr, t1},     // the last item is the last descendant of the last top level
        {5, true, b, a2},            // past the end, on from the first item
        {5, false, a2, b},           // past the first item, back from the last
        {1, true, t1, a},            // forward from the very last item
        {2, false, a, a1},           // backward from a parent reaches its subtree only after wrapping
        {0, true, c, r},             // the root is found when it is not the start
        {0, true, nullptr, nullptr}, // the start item itself is never tested
        {3, false, c, nullptr},
        {42, true, nullptr, nullptr},
        {42, false, a1, nullptr},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(tree.FindItemByData(k.data, k.forward, k.start), k.expected)
            << "data " << k.data << (k.forward ? " forward from " : " backward from ")
            << (k.start ? qPrintable(k.start->text(0)) : "the root");
    }

    CBMDBTreeCtrl empty(nullptr);
    EXPECT_EQ(empty.FindItemByData(0), nullptr);
    EXPECT_EQ(empty.FindItemByData(0, true, a), nullptr); // an item of another tree
}

TEST(TreeCtrlFind, SelectsByDataAndGivesThePath)
{
    CBMDBTreeCtrl tree(nullptr);
    QTreeWidgetItem* r = Item(tree.invisibleRootItem(), "Bookmarks", 0);
    QTreeWidgetItem* news = Item(r, "News", 1);
    QTreeWidgetItem* local = Item(news, "Local", 2);
    EXPECT_EQ(tree.GetSelectedPath(), QString());

    tree.SelectItemByData(2);
    EXPECT_EQ(tree.GetSelectedItem(), local);
    EXPECT_TRUE(news->isExpanded());
    EXPECT_EQ(tree.GetSelectedPath(), QStringLiteral("Bookmarks\\News\\Local\\"));

    tree.SelectItemByData(77);
    EXPECT_EQ(tree.GetSelectedItem(), r);
    EXPECT_EQ(tree.GetSelectedPath(), QStringLiteral("Bookmarks\\"));
}

namespace {

// Where the view draws an item's check box.
QPoint CheckBoxCentre(CBMDBTreeCtrl& tree, QTreeWidgetItem* item)
{
    QStyleOptionViewItem option;
    option.initFrom(tree.viewport());
    option.rect = tree.visualItemRect(item);
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay |
                      QStyleOptionViewItem::HasDecoration;
    option.text = item->text(0);
    option.icon = item->icon(0);
    option.decorationSize = tree.iconSize();
    return tree.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &tree).center();
}

QString Checks(const QTreeWidgetItem* item)
{
    QString text = item->checkState(0) == Qt::Checked ? QStringLiteral("x") : QStringLiteral("-");
    for (int i = 0; i < item->childCount(); ++i)
        text += Checks(item->child(i));
    return text;
}

} // namespace

TEST_F(TreeCtrlTest, CheckBoxesCascadeDownwardsOnly)
{
    Exec({Folder(1, QStringLiteral("A"), 0), Folder(2, QStringLiteral("A1"), 1),
          Folder(3, QStringLiteral("A1a"), 2), Folder(4, QStringLiteral("A2"), 1),
          Folder(5, QStringLiteral("B"), 0)});
    CBMDBTreeCtrl tree(&m_db);
    tree.SetCheckBoxes(true);
    QTreeWidgetItem* root = AddRoot(tree);
    root->setCheckState(0, Qt::Unchecked);
    ASSERT_TRUE(Load(tree, root));
    tree.expandAll();
    tree.resize(300, 300);
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    QTreeWidgetItem* a = root->child(0);
    EXPECT_EQ(Checks(root), QStringLiteral("------"));

    // A click on the item's text toggles nothing.
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(a).center() + QPoint(20, 0));
    EXPECT_EQ(Checks(root), QStringLiteral("------"));

    // A click on A's box checks A and everything below it; its parent and sibling keep their state.
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, CheckBoxCentre(tree, a));
    EXPECT_EQ(Checks(root), QStringLiteral("-xxxx-"));

    // Space on the current item clears it with its subtree, even where a descendant differed.
    a->child(0)->child(0)->setCheckState(0, Qt::Unchecked);
    tree.setCurrentItem(a);
    QTest::keyClick(&tree, Qt::Key_Space);
    EXPECT_EQ(Checks(root), QStringLiteral("------"));

    // Given items pass the state to their descendants, not to themselves.
    tree.SetCheckSubtree({a->child(0), root->child(1)}, true);
    EXPECT_EQ(Checks(root), QStringLiteral("---x--"));
}
