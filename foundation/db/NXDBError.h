#pragma once
// Error texts of the database layer. With an SQLite error: "message: code text;\n";
// without one: "message\n".

#include <QString>

struct sqlite3;

namespace nxdb {

// Messages recorded by the layer's operations.
inline constexpr const char* kMsgOpen = "连接数据库失败";
inline constexpr const char* kMsgClose = "关闭数据库连接失败";
inline constexpr const char* kMsgExecute = "执行SQL语句错误";
inline constexpr const char* kMsgRecordCount = "获得记录个数错误";
inline constexpr const char* kMsgEof = "判断游标位置错误";
inline constexpr const char* kMsgCloseRecordset = "关闭数据集错误";
inline constexpr const char* kMsgMove = "移动游标错误";
inline constexpr const char* kMsgFieldValue = "获取字段值错误";
inline constexpr const char* kMsgFieldStringUnknown = "字段方位未知错误";
inline constexpr const char* kMsgFieldIntUnknown = "字段访问未知错误";
inline constexpr const char* kMsgFieldConvert = "字段数据类型转换错误, 字段值不能转换成整型值!";

QString FormatError(const char* message, int code, const QString& text);
// Why a statement of a batch was refused after SQLite ended the batch's transaction itself.
QString TransactionLostText();
// How a file that opened damaged is named to the user: "The file <path> is damaged (<damage>)."
QString DamagedFileText(const QString& path, const QString& damage);
QString FormatError(const char* message);
// The error of the connection's last failed call.
QString FormatError(const char* message, sqlite3* db);

} // namespace nxdb
