/*
 * A flat table model of CBMListRow values under CBMColumnDef columns. Rows handed in by SetRows,
 * InsertRow and setData first pass through the optional formatter, while SetShownRows takes them
 * as already shown. After each load the rows are kept stably sorted, case-insensitively, on the
 * sort column, and sort moves persistent indexes along with them. ReadShownRowsAgain replaces
 * shown rows in place by their item data, and loads of kManyRows rows or more ask m_freeMemoryTrim
 * to run once the list has been shown.
 */
#include "foundation/ui/BMListModel.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace {

// A list this long leaves enough freed behind it to be worth handing back.
constexpr size_t kManyRows = 1000;

} // namespace

CBMListModel::CBMListModel(QObject* parent) : QAbstractTableModel(parent) {}

void CBMListModel::SetColumns(std::vector<CBMColumnDef> columns)
{
    // The sort follows its column to the new position, or ends with it.
    const int sortedId = m_nSortColumn >= 0 ? m_columns[size_t(m_nSortColumn)].id : -1;
    beginResetModel();
    m_columns = std::move(columns);
    m_rows.clear();
    // A sort on index 2 whose id is 7 moves to index 0 when the new columns put id 7 first, and to
    // -1 when no column has it; the rows are dropped because their values are held by column
    // position.
    m_nSortColumn = sortedId >= 0 ? FindColumn(sortedId) : -1;
    endResetModel();
}

int CBMListModel::FindColumn(int columnId) const
{
    for (size_t i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].id == columnId)
            return int(i);
    }
    return -1;
}

void CBMListModel::SetFormatter(Formatter formatter, std::function<bool(int columnId)> isFormatted)
{
    m_formatter = std::move(formatter);
    m_isFormatted = std::move(isFormatted);
}

bool CBMListModel::ShowsStored(int column) const
{
    // With no formatter every column shows its stored text; with one, a column does so only when a
    // predicate is set and says it is not formatted.
    if (!m_formatter || column < 0 || column >= columnCount())
        return true;
    return m_isFormatted && !m_isFormatted(m_columns[size_t(column)].id);
}

QString CBMListModel::FormatText(int column, const QString& stored) const
{
    // Out-of-range columns pass the text through unchanged.
    return m_formatter && column >= 0 && column < columnCount()
               ? m_formatter(m_columns[size_t(column)].id, stored)
               : stored;
}

void CBMListModel::Format(CBMListRow& row) const
{
    if (!m_formatter)
        return;
    std::vector<QString> values = row.Values();
    // Sized to the columns: a row with two values under three columns formats an empty third
    // value, and values beyond the last column are not passed back.
    values.resize(m_columns.size());
    for (size_t column = 0; column < values.size(); ++column)
        values[column] = m_formatter(m_columns[column].id, values[column]);
    row.SetValues(values);
}

void CBMListModel::SetRows(std::vector<CBMListRow> rows)
{
    for (CBMListRow& row : rows)
        Format(row);
    SetShownRows(std::move(rows));
}

void CBMListModel::SetShownRows(std::vector<CBMListRow> rows)
{
    // Both the old and the new size count, so replacing 5000 rows with 10 still asks for the trim.
    const bool many = m_rows.size() >= kManyRows || rows.size() >= kManyRows;
    beginResetModel();
    m_rows = std::move(rows);
    SortRows();
    endResetModel();
    // The rows let go and the loader's scratch space lie scattered among the rows kept: the free
    // pages go back to the system once the list has been shown, rather than staying with the
    // program. Handing them back takes a while, so it waits for the moment after.
    if (many)
        m_freeMemoryTrim.Request();
}

bool CBMListModel::ReadShownRowsAgain(
    const std::function<bool(const std::vector<qint64>& items, const RowPut& put)>& read)
{
    // read gets the item data of the shown rows in their present order, and a put that stores a
    // row over the shown row with the same item data.
    std::vector<qint64> items;
    items.reserve(m_rows.size());
    // Each row's place by its item data, sorted so that a put finds it; one block, not a node a row.
    std::vector<std::pair<qint64, size_t>> places;
    places.reserve(m_rows.size());
    for (size_t i = 0; i < m_rows.size(); ++i) {
        items.push_back(m_rows[i].ItemData());
        places.emplace_back(m_rows[i].ItemData(), i);
    }
    std::sort(places.begin(), places.end());
    std::vector<bool> readAgain(m_rows.size());
    // Counted before: a list that shrinks gives back what its dropped rows held too.
    const bool many = m_rows.size() >= kManyRows;
    beginResetModel();
    const bool ok = read(items, [this, &places, &readAgain](CBMListRow row) {
        // The last of rows with the same item data, as a list read anew would have it once.
        auto place = std::upper_bound(places.begin(), places.end(),
                                      std::pair(row.ItemData(), std::numeric_limits<size_t>::max()));
        if (place == places.begin() || (--place)->first != row.ItemData())
            return;
        m_rows[place->second] = std::move(row);
        readAgain[place->second] = true;
    });
    // On success the rows not put again are dropped and the order of the rest is kept; on failure
    // every row stays, with those already put replaced.
    if (ok) {
        size_t kept = 0;
        for (size_t i = 0; i < m_rows.size(); ++i) {
            if (readAgain[i])
                m_rows[kept++] = std::move(m_rows[i]);
        }
        m_rows.resize(kept);
    }
    // Sorted again, since the new values may move rows.
    SortRows();
    endResetModel();
    if (many)
        m_freeMemoryTrim.Request();
    return ok;
}

void CBMListModel::InsertRow(int row, CBMListRow values)
{
    // A negative row inserts first, and one past the end appends.
    row = std::clamp(row, 0, rowCount());
    Format(values);
    beginInsertRows({}, row, row);
    m_rows.insert(m_rows.begin() + row, std::move(values));
    endInsertRows();
}

QString CBMListModel::CellText(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return {};
    return m_rows[size_t(row)].Value(column);
}

int CBMListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int CBMListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

bool CBMListModel::IsCell(const QModelIndex& index) const
{
    // A valid index has no negative row or column; the model test rejects indexes of other models.
    return index.isValid() && index.model() == this && index.row() < rowCount() &&
           index.column() < columnCount();
}

QVariant CBMListModel::data(const QModelIndex& index, int role) const
{
    if (!IsCell(index))
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return CellText(index.row(), index.column());
    case Qt::TextAlignmentRole:
        return int(m_columns[size_t(index.column())].format == CBMColumnDefs::kFormatRight ? Qt::AlignRight
                                                                                           : Qt::AlignLeft) |
               Qt::AlignVCenter;
    case Qt::DecorationRole:
        // Only the label column shows the icon, and only when one is set.
        if (index.column() == GetLabelColumn() && !m_icon.isNull())
            return m_icon;
        return {};
    case kItemDataRole:
        return m_rows[size_t(index.row())].ItemData();
    default:
        return {};
    }
}

QVariant CBMListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    const CBMColumnDef& column = m_columns[size_t(section)];
    switch (role) {
    case Qt::DisplayRole:
        return column.text;
    case Qt::TextAlignmentRole:
        return int(column.format == CBMColumnDefs::kFormatRight ? Qt::AlignRight : Qt::AlignLeft) |
               Qt::AlignVCenter;
    default:
        return {};
    }
}

Qt::ItemFlags CBMListModel::flags(const QModelIndex& index) const
{
    if (!IsCell(index))
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    // Only the label column is editable, and only when the model is set editable.
    if (m_bEditable && index.column() == GetLabelColumn())
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool CBMListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !IsCell(index) || index.column() != GetLabelColumn())
        return false;
    // The edit passes through the formatter like a loaded row, and the rows are not sorted again.
    m_rows[size_t(index.row())].SetValue(index.column(), FormatText(index.column(), value.toString()));
    emit dataChanged(index, index);
    return true;
}

void CBMListModel::sort(int column, Qt::SortOrder order)
{
    // An out-of-range column keeps the current sort.
    if (column < 0 || column >= columnCount())
        return;
    m_nSortColumn = column;
    m_sortOrder = order;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const std::vector<int> newToOld = SortRows();
    std::vector<int> oldToNew(newToOld.size());
    // newToOld is inverted here: [2, 0, 1] gives oldToNew [1, 2, 0], so old row 0 moves to row 1.
    for (size_t i = 0; i < newToOld.size(); ++i)
        oldToNew[size_t(newToOld[i])] = int(i);
    const QModelIndexList persistent = persistentIndexList();
    for (const QModelIndex& from : persistent)
        changePersistentIndex(from, index(oldToNew[size_t(from.row())], from.column()));
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

std::vector<int> CBMListModel::SortRows()
{
    std::vector<int> newToOld(m_rows.size());
    std::iota(newToOld.begin(), newToOld.end(), 0);
    // Without a valid sort column the order stays, and the identity map is returned.
    if (m_nSortColumn < 0 || m_nSortColumn >= columnCount())
        return newToOld;
    // The sorted column's texts unpacked once, for the length of the sort only.
    std::vector<QString> keys;
    keys.reserve(m_rows.size());
    for (const CBMListRow& row : m_rows)
        keys.push_back(row.Value(m_nSortColumn));
    const bool ascending = m_sortOrder == Qt::AscendingOrder;
    // The sort is stable and descending tests c > 0 rather than reversing, so rows with equal
    // keys, such as apple and Apple, keep their load order either way.
    std::stable_sort(newToOld.begin(), newToOld.end(), [&](int a, int b) {
        const int c = keys[size_t(a)].compare(keys[size_t(b)], Qt::CaseInsensitive);
        return ascending ? c < 0 : c > 0;
    });
    std::vector<CBMListRow> sorted;
    sorted.reserve(m_rows.size());
    for (int old : newToOld)
        sorted.push_back(std::move(m_rows[size_t(old)]));
    m_rows = std::move(sorted);
    return newToOld;
}
