#pragma once
// Types shared by the registry, its hives and its users.

#include <QByteArray>
#include <QString>

enum class ERegHive
{
    CurrentUser,
    LocalMachine,
};

// The predefined roots by the names callers know them by.
inline constexpr ERegHive HKEY_CURRENT_USER = ERegHive::CurrentUser;
inline constexpr ERegHive HKEY_LOCAL_MACHINE = ERegHive::LocalMachine;

// Value types, numbered as the stored values always were.
enum class ERegType : quint32
{
    None = 0,
    String = 1, // REG_SZ
    Binary = 3, // REG_BINARY
    Dword = 4,  // REG_DWORD
};

enum class ERegResult
{
    Success = 0,
    NotFound = 2,
    AccessDenied = 5,
    InvalidName = 87,
    HasSubKeys = 1020,
    WriteFailed = 1021,
};

struct SRegValue
{
    ERegType type = ERegType::None;
    QString text;
    quint32 dword = 0;
    QByteArray binary;

    static SRegValue String(const QString& text);
    static SRegValue Dword(quint32 value);
    static SRegValue Binary(const QByteArray& bytes);
    bool operator==(const SRegValue&) const = default;
};

struct SRegValueInfo
{
    QString name;
    ERegType type = ERegType::None;
};

// Display name of a hive, also the stem of its file name.
QString HiveName(ERegHive hive);
