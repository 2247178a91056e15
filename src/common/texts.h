#pragma once

// The texts the common helpers show or hand up to be shown.

#include <QString>

namespace texts {

// Stands for the attribute when a connection string holds a control character.
inline QString controlCharacterAttribute() { return QStringLiteral("(制御文字)"); }
// Followed by the attribute.
inline QString connectionAttributeUnsafe()
{
    return QStringLiteral("条件ファイルの接続文字列に、プログラムの読み込み・接続時のＳＱＬ実行・ファイルの読み書きをする属性があります: ");
}
// Followed by the attribute.
inline QString connectionNamesMissingDatabaseFile()
{
    return QStringLiteral("条件ファイルの接続文字列が、ないデータベースファイルを指定しています: ");
}
// Followed by the attribute.
inline QString connectionChangesDatabaseFileSettings()
{
    return QStringLiteral("条件ファイルの接続文字列が、データベースファイルの設定を変える属性を指定しています: ");
}
// %1 is the data source; followed by the attribute.
inline QString connectionLeavesDataSource()
{
    return QStringLiteral("条件ファイルの接続文字列が、データソース %1 の登録と違う接続先・接続方法を指定しています: ");
}

inline QString notRegularFile() { return QStringLiteral("通常のファイルではありません"); }

} // namespace texts
