/*
 * Factories for tagged registry values: each one sets the type and fills only the matching field,
 * so values with equal content compare equal. HiveName maps a hive to its root name.
 */
#include "platform/registry/RegistryTypes.h"

SRegValue SRegValue::String(const QString& text)
{
    SRegValue value;
    value.type = ERegType::String;
    value.text = text;
    return value;
}

SRegValue SRegValue::Dword(quint32 dword)
{
    SRegValue value;
    value.type = ERegType::Dword;
    value.dword = dword;
    return value;
}

SRegValue SRegValue::Binary(const QByteArray& bytes)
{
    SRegValue value;
    value.type = ERegType::Binary;
    value.binary = bytes;
    return value;
}

QString HiveName(ERegHive hive)
{
    return hive == ERegHive::LocalMachine ? QStringLiteral("HKEY_LOCAL_MACHINE")
                                          : QStringLiteral("HKEY_CURRENT_USER");
}
