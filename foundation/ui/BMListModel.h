#pragma once
// The rows of a list view as plain values: per row its item data and one text per column, as
// shown. Stored texts go through one formatting function once, when their row comes in, so tens
// of thousands of rows cost one packed block each, never a widget, and painting formats nothing.

#include "foundation/ui/BMColumnDefs.h"
#include "foundation/ui/BMListRow.h"
#include "foundation/ui/FreeMemoryTrim.h"

#include <QAbstractTableModel>
#include <QIcon>

#include <functional>
#include <vector>

class CBMListModel final : public QAbstractTableModel
{
    Q_OBJECT
public:
    // Item data of a row, in every column.
    static constexpr int kItemDataRole = Qt::UserRole;
    using Formatter = std::function<QString(int columnId, const QString& stored)>;

    explicit CBMListModel(QObject* parent = nullptr);

    // New columns empty the list.
    void SetColumns(std::vector<CBMColumnDef> columns);
    const std::vector<CBMColumnDef>& GetColumns() const { return m_columns; }
    int FindColumn(int columnId) const;
    // For the rows given from then on. isFormatted, when given, tells the columns (by id) the
    // formatter changes; the others show their stored texts as they are.
    void SetFormatter(Formatter formatter, std::function<bool(int columnId)> isFormatted = {});
    // The text a cell of the column shows for a stored text.
    QString FormatText(int column, const QString& stored) const;
    // Whether a cell of the column shows its stored text unchanged, so that a loader may copy it.
    bool ShowsStored(int column) const;
    // The column that carries the item icon and may be edited in place; -1 for none.
    void SetLabelColumnId(int columnId) { m_nLabelColumnId = columnId; }
    int GetLabelColumn() const { return FindColumn(m_nLabelColumnId); }
    void SetItemIcon(const QIcon& icon) { m_icon = icon; }
    void SetEditable(bool editable) { m_bEditable = editable; }

    // Replaces every row in one reset; the sort in force is applied again.
    // Their texts are the stored ones going in.
    void SetRows(std::vector<CBMListRow> rows);
    // The same for rows whose texts are already formatted (FormatText), as a loader makes them.
    void SetShownRows(std::vector<CBMListRow> rows);
    // The rows read again in place, in one reset, so that a long list is never held twice: read is
    // given the item data of every row in the order shown and hands each row it reads again, its
    // texts already formatted, to put; a row not put again leaves the list, unless read fails
    // (then the rows put show their new texts and the others stay as they were). The sort in
    // force is applied again. Returns what read returned.
    using RowPut = std::function<void(CBMListRow row)>;
    bool
    ReadShownRowsAgain(const std::function<bool(const std::vector<qint64>& items, const RowPut& put)>& read);
    void InsertRow(int row, CBMListRow values);
    void Clear() { SetRows({}); }
    const CBMListRow& Row(int row) const { return m_rows[size_t(row)]; }
    qint64 ItemData(int row) const { return m_rows[size_t(row)].ItemData(); }
    QString CellText(int row, int column) const;

    // -1 while the rows keep the order they were given in.
    int GetSortColumn() const { return m_nSortColumn; }
    Qt::SortOrder GetSortOrder() const { return m_sortOrder; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Stores the text of the label column; the database write is the view's.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    // By the cell texts, letter case ignored; equal texts keep their order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    bool IsCell(const QModelIndex& index) const;
    void Format(CBMListRow& row) const;
    // Orders the rows by the sort in force; returns the old position of each new row.
    std::vector<int> SortRows();

    std::vector<CBMColumnDef> m_columns;
    std::vector<CBMListRow> m_rows;
    Formatter m_formatter;
    std::function<bool(int columnId)> m_isFormatted;
    int m_nLabelColumnId = -1;
    QIcon m_icon;
    bool m_bEditable = true;
    int m_nSortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    CFreeMemoryTrim m_freeMemoryTrim;
};
