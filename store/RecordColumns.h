#pragma once
// Binds the fields of a sheet's record (bookmark, folder, file) to the columns of its table row
// and to the values of its defaults section, so that the row mapping and the defaults are one
// table per record and one piece of code for all of them.

#include "foundation/db/NXDBRecord.h"
#include "platform/registry/SettingsStore.h"

#include <QChar>
#include <QString>

#include <span>

namespace kestro {

template <class T> struct SColumnBinding
{
    const char* column;      // the table column
    const char* defaultName; // the value of the defaults section; nullptr when not saved
    QString T::*text = nullptr;
    int T::*number = nullptr;
    QChar T::*flag = nullptr; // one character: 'Y'/'N', or an interval unit
};

template <class T>
constexpr SColumnBinding<T> TextColumn(const char* column, const char* defaultName, QString T::*field)
{
    return {column, defaultName, field, nullptr, nullptr};
}

template <class T>
constexpr SColumnBinding<T> NumberColumn(const char* column, const char* defaultName, int T::*field)
{
    return {column, defaultName, nullptr, field, nullptr};
}

template <class T>
constexpr SColumnBinding<T> FlagColumn(const char* column, const char* defaultName, QChar T::*field)
{
    return {column, defaultName, nullptr, nullptr, field};
}

// Numbers as integers, texts as they are, a one-character column as its first character; an
// empty one-character column keeps the record's value. Columns the row lacks are left alone.
template <class T>
void ReadColumns(const CNXDBRecord& row, T& record, std::span<const SColumnBinding<T>> bindings)
{
    for (const SColumnBinding<T>& b : bindings) {
        const QString column = QLatin1String(b.column);
        if (row.FindColumn(column) < 0)
            continue;
        if (b.number) {
            row.GetInt(column, record.*b.number);
            continue;
        }
        QString value;
        row.GetString(column, value);
        if (b.text)
            record.*b.text = value;
        else if (!value.isEmpty())
            record.*b.flag = value.front();
    }
}

// Sets every bound column; skip names a column to leave out of the statement.
template <class T>
void WriteColumns(const T& record, CNXDBRecord& row, std::span<const SColumnBinding<T>> bindings,
                  const char* skip = nullptr)
{
    for (const SColumnBinding<T>& b : bindings) {
        if (skip && qstrcmp(b.column, skip) == 0)
            continue;
        const QString column = QLatin1String(b.column);
        if (b.number)
            row.SetInt(column, record.*b.number);
        else if (b.text)
            row.SetString(column, record.*b.text);
        else
            row.SetString(column, QString(record.*b.flag));
    }
}

// Texts are string values, numbers DWORDs, characters DWORDs holding the character's code; a
// value that is missing keeps the field's current value.
template <class T>
void LoadDefaultValues(const CSettingsStore& settings, const QString& section, T& record,
                       std::span<const SColumnBinding<T>> bindings)
{
    for (const SColumnBinding<T>& b : bindings) {
        if (!b.defaultName)
            continue;
        const QString name = QLatin1String(b.defaultName);
        if (b.number)
            record.*b.number = settings.GetProfileInt(section, name, record.*b.number);
        else if (b.text)
            record.*b.text = settings.GetProfileString(section, name, record.*b.text);
        else
            record.*b.flag =
                QChar(char16_t(settings.GetProfileInt(section, name, (record.*b.flag).unicode())));
    }
}

// In table order; false when a value could not be written (the rest are still tried).
template <class T>
bool SaveDefaultValues(CSettingsStore& settings, const QString& section, const T& record,
                       std::span<const SColumnBinding<T>> bindings)
{
    bool ok = true;
    for (const SColumnBinding<T>& b : bindings) {
        if (!b.defaultName)
            continue;
        const QString name = QLatin1String(b.defaultName);
        if (b.number)
            ok = settings.WriteProfileInt(section, name, record.*b.number) && ok;
        else if (b.text)
            ok = settings.WriteProfileString(section, name, record.*b.text) && ok;
        else
            ok = settings.WriteProfileInt(section, name, (record.*b.flag).unicode()) && ok;
    }
    return ok;
}

// Copies the fields that have a default from one record to another.
template <class T> void CopyDefaultFields(const T& from, T& to, std::span<const SColumnBinding<T>> bindings)
{
    for (const SColumnBinding<T>& b : bindings) {
        if (!b.defaultName)
            continue;
        if (b.number)
            to.*b.number = from.*b.number;
        else if (b.text)
            to.*b.text = from.*b.text;
        else
            to.*b.flag = from.*b.flag;
    }
}

} // namespace kestro
