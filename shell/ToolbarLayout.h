#pragma once
// The toolbar's buttons as the user arranged them with Customize Toolbar: the commands of the
// program's bar in the user's order, 0 standing for a separator. Kept with the bar state and
// put back at start.

#include <QList>
#include <QString>

class CCommandTable;
class CSettingsStore;
class QToolBar;

namespace kestro::toolbar {

inline constexpr int kSeparator = 0;

// The program's own bar (toolbar 128), what Reset gives.
QList<int> DefaultLayout();
// The commands a bar may hold: those of the program's own bar, in its order.
QList<int> Commands();
// Each known command once, in order, with the separators; anything else dropped.
QList<int> Normalised(const QList<int>& layout);

QString ToText(const QList<int>& layout);
// False, and nothing set, for a text that is no layout.
bool FromText(const QString& text, QList<int>* layout);

// The saved layout; the default when none is saved or it can not be read.
QList<int> Load(const CSettingsStore& settings);
bool Save(CSettingsStore& settings, const QList<int>& layout);

// Fills the bar with the table's actions; the view-style button keeps its drop-down.
void Apply(QToolBar* toolbar, CCommandTable& table, const QList<int>& layout);
// The bar's entries as they stand.
QList<int> Current(const QToolBar* toolbar);

} // namespace kestro::toolbar
