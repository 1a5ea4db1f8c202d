#pragma once
// The panes of the main frame's status bar in each of its three modes.

#include "verify/CheckUrlThread.h"

#include <QList>
#include <QString>

enum class EStatusPane
{
    Logo,      // 59144, "Belmoro"
    Message,   // the message pane
    Text,      // 59147, 325 pixels
    Progress,  // 59145, 300 pixels
    Animation, // 59142, the running check
    Bitmap,    // 59146
};

namespace kestro::status {

inline constexpr int kIdle = 0;
inline constexpr int kText = 1;
inline constexpr int kProgress = 2;

// From the left; empty for a mode that is none of the three. The message pane is always at index 1.
QList<EStatusPane> PaneOrder(int mode, bool animation);
// The progress pane's text: the prefix, the number and a percent sign.
QString ProgressText(const QString& prefix, int percent);
// The message pane while a URL check runs: "checked / total".
QString CheckProgressText(const SCheckProgress& progress);
// The message pane when it has ended: what it found, or why it ended early.
QString CheckEndText(const SCheckProgress& progress, const QStringList& runLog, bool stopped);

} // namespace kestro::status
