/*
 * Toolbar layouts are lists of command ids in which 0 stands for a separator. Normalised is the
 * single filter used when a layout is read from text, saved, or applied. The text form is a
 * comma-separated list of those numbers. Load falls back to the default bar, Apply rebuilds a bar
 * from the command table's actions, and Current reads a bar back through each action's data().
 */
#include "shell/ToolbarLayout.h"

#include "platform/registry/SettingsStore.h"
#include "shell/CommandIds.h"
#include "shell/CommandTable.h"

#include <QAction>
#include <QMenu>
#include <QStringList>
#include <QToolBar>
#include <QToolButton>

using namespace kestro::cmd;

namespace kestro::toolbar {

namespace {

const QString kSection = QStringLiteral("Control Bar State");
const QString kValue = QStringLiteral("Toolbar Buttons");

} // namespace

QList<int> DefaultLayout()
{
    return {kFileNew,      kFileOpen, kSeparator, kPrint,      kSeparator, kNewFolder,       kNewBookmark,
            kProperty,     kDelete,   kSeparator, kFind,       kSeparator, kSwitchViewStyle, kSeparator,
            kFileProperty, kOptions,  kSeparator, kHelpTopics, kAbout,     kSeparator,       kExit};
}

// Taken from the default bar, so a command may appear only if the default bar holds it.
QList<int> Commands()
{
    QList<int> ids = DefaultLayout();
    ids.removeAll(kSeparator);
    return ids;
}

// Separators always pass, even when repeated or adjacent, and the first copy of a command wins. If
// 999 is no command, {5, 0, 5, 999, 0} with 5 known gives {5, 0, 0}.
QList<int> Normalised(const QList<int>& layout)
{
    const QList<int> known = Commands();
    QList<int> result;
    for (int id : layout) {
        if (id == kSeparator || (known.contains(id) && !result.contains(id)))
            result.append(id);
    }
    return result;
}

QString ToText(const QList<int>& layout)
{
    QStringList parts;
    for (int id : layout)
        parts << QString::number(id);
    return parts.join(u',');
}

// Empty text yields an empty layout and true, which is a bar with no buttons rather than the
// default. Any part that is not an integer, such as the empty middle of "1,,2", fails and leaves
// *layout untouched. Unknown numbers parse and are then dropped by Normalised.
bool FromText(const QString& text, QList<int>* layout)
{
    QList<int> ids;
    if (!text.isEmpty()) {
        for (const QString& part : text.split(u',')) {
            bool ok = false;
            const int id = part.trimmed().toInt(&ok);
            if (!ok)
                return false;
            ids.append(id);
        }
    }
    *layout = Normalised(ids);
    return true;
}

// An empty saved string loads as an empty bar; only a missing value or unreadable text gives the
// default.
QList<int> Load(const CSettingsStore& settings)
{
    QList<int> layout;
    if (!settings.HasProfileValue(kSection, kValue) ||
        !FromText(settings.GetProfileString(kSection, kValue), &layout))
        return DefaultLayout();
    return layout;
}

bool Save(CSettingsStore& settings, const QList<int>& layout)
{
    return settings.WriteProfileString(kSection, kValue, ToText(Normalised(layout)));
}

void Apply(QToolBar* toolbar, CCommandTable& table, const QList<int>& layout)
{
    // Loops over the list that actions() returned, so removing actions does not disturb the loop.
    for (QAction* action : toolbar->actions()) {
        toolbar->removeAction(action);
        // The separators are the bar's own; the commands' actions belong to the table.
        if (action->isSeparator() && action->parent() == toolbar)
            delete action;
    }
    for (int id : Normalised(layout)) {
        if (id == kSeparator) {
            toolbar->addSeparator();
            continue;
        }
        QAction* action = table.Action(id);
        toolbar->addAction(action);
        // A command with a menu gets a split button: the button runs the command and its arrow
        // opens the menu.
        if (action->menu()) {
            if (auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(action)))
                button->setPopupMode(QToolButton::MenuButtonPopup);
        }
    }
}

// Relies on each command action carrying its id in data(); the result is not normalised.
QList<int> Current(const QToolBar* toolbar)
{
    QList<int> layout;
    for (const QAction* action : toolbar->actions())
        layout.append(action->isSeparator() ? kSeparator : action->data().toInt());
    return layout;
}

} // namespace kestro::toolbar
