#pragma once

#include <QString>

// One open document file of the folder tree.
struct DBTreeFile
{
    quint64 handle = 0; // stable identity of this entry; file roots refer to it
    QString path;
    QString folderTable = QStringLiteral("kt_type");
    QString idColumn = QStringLiteral("type_id");
    QString nameColumn = QStringLiteral("type_name");
    QString parentColumn = QStringLiteral("parent_id");
    QString stateColumn = QStringLiteral("edit_flag");
    bool readOnly = false;    // the file may not be written: its permissions say so, or it is unavailable
    bool unavailable = false; // the file is gone or its connection cannot be opened
    int modifyTimes = 0;
    QString pendingModifyPassword; // digest; emptied once the modify gate accepted the password
    bool monitor = false;
    int monitorFolder = -1;
};
