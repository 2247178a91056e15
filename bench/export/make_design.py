#!/usr/bin/env python3
"""Writes the benchmark's condition file (.tvd): one table, the given columns
selected in order, no sort keys, no conditions, header on, no row limit.
CP932 bytes with CR LF line ends, laid out as the program writes them.

    make_design.py OUT.tvd DATA-SOURCE CONNECTION TABLE COLUMN...

CONNECTION is stored as given: leave the password out (the run passes the
full string with --connection).
"""
import sys


def main(argv):
    if len(argv) < 6:
        sys.stderr.write(__doc__)
        return 2
    out, data_source, connection, table = argv[1:5]
    columns = argv[5:]

    lines = []

    def text(value):
        lines.append(value)

    def integer(value):  # " 1 ", as the program writes numbers
        lines.append(("" if value < 0 else " ") + str(value) + " ")

    def count(value):  # " 7", as the program writes list lengths
        lines.append(" " + str(value))

    text("[TORVEL FOR ODBC START]")
    text("[コメント]")
    text("出力ベンチマーク: " + table)
    text("[データソース名]")
    text(data_source)
    text("[ＯＤＢＣ接続文字列名]")
    text(connection)
    text("[ＣＳＶファイル名]")
    text("")
    text("[ＥＸＣＥＬファイル名]")
    text("")
    text("[テーブル名]")
    text(table)
    text("[項目情報]")
    count(len(columns))
    for column in columns:
        text(column)
    text("[キー情報]")
    count(0)
    text("[検索情報]")
    count(0)
    text("[ＳＱＬ表示]")
    integer(0)
    text("[ヘッダー表示]")
    integer(1)
    text("[シート番号]")
    text("")
    text("[カラム番号]")
    integer(1)
    text("[行番号]")
    integer(1)
    text("[最大レコード数]")
    integer(0)
    text("[クリア有無]")
    integer(0)
    text("[TORVEL FOR ODBC END]")

    data = b"".join(line.encode("cp932") + b"\r\n" for line in lines)
    with open(out, "wb") as f:
        f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
