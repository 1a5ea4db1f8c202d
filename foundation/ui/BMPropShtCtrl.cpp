/*
 * Shows property pages as tabs, using the skin's tab bar set in the constructor. Each page's
 * window title becomes its tab text, and PressApply calls OnApply on every page.
 */
#include "foundation/ui/BMPropShtCtrl.h"

#include "foundation/ui/BMPropteryPage.h"
#include "foundation/ui/BMSkin.h"
#include "foundation/ui/BMTabCtrl.h"

CBMPropShtCtrl::CBMPropShtCtrl(QWidget* parent) : QTabWidget(parent)
{
    CBMSkin::ApplyFace(this);
    auto* tabs = new CBMTabCtrl(this); // owned by the sheet
    tabs->SetColors(Qt::black, Qt::black);
    setTabBar(tabs);
}

void CBMPropShtCtrl::AddPage(CBMPropteryPage* page)
{
    // A null page or one already in the sheet is ignored.
    if (page && GetPageIndex(page) < 0)
        addTab(page, page->windowTitle());
}

int CBMPropShtCtrl::GetPageIndex(const CBMPropteryPage* page) const
{
    return indexOf(const_cast<CBMPropteryPage*>(page));
}

CBMPropteryPage* CBMPropShtCtrl::GetPage(int index) const
{
    return qobject_cast<CBMPropteryPage*>(widget(index));
}

CBMTabCtrl* CBMPropShtCtrl::GetTabControl() const
{
    // The cast holds only while the bar is the CBMTabCtrl the constructor installed.
    return static_cast<CBMTabCtrl*>(tabBar());
}

void CBMPropShtCtrl::PressApply()
{
    for (int i = 0; i < count(); ++i) {
        if (CBMPropteryPage* page = GetPage(i))
            page->OnApply();
    }
}
